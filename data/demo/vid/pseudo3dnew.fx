effect 1
# The later edition's renderer effect: the first edition's techniques and
# parameters, with the distortion technique and the target placement values
# the later renderer sets with every viewport.
#
# Surface sprites (DrawObject, DrawObjectWithZ, DrawObjectWithoutShader) draw
# their meshes: position-only vertices in frame pixels
# (x - FrameWidth / 2, (y - FrameHeight / 2 + h) / 0.7070602, h), turned and
# placed on the ground by mWorldView (y unfolded: screen rows / 0.7070602,
# relative to the viewport's centre). mView turns and scales the ground
# point and lifts the height up the screen (its third row); the ground's y
# is folded back by 0.7070602 before mProjection. The frame texture is the
# device's texture of stage 0; TexShift and TexSize place the frame's image on
# it, Diffuse multiplies and Specular adds the sprite's colour shift.
#
# Lights (DrawLight10 at detail 8, DrawLight20 at detail 9) draw quads of
# pre-transformed vertices: texture set 0 addresses the frame target (the
# scene, RenderTargetTexture) under the vertex, set 1 is (s, t, r, q) across
# the light; LightColor is the light's colour times 0.2 and ZCoeff carries
# 512 / half height. The scene keeps half of each pixel's height in its alpha.

parameter texture RenderTargetTexture
parameter float4 LightColor = 0.2 0.2 0.2 0.2
parameter float4 ZCoeff = 0 1 -1 0
parameter float4 TexShift = 0 0 1 1
parameter float4 TexSize = 1 1 1 1
parameter float4 Diffuse = 1 1 1 1
parameter float4 Specular = 0 0 0 0
parameter float4x4 mWorldView
parameter float4x4 mView
parameter float4x4 mProjection
parameter float4 TargetSize = 1 1 1 1
parameter float4 TargetMul = 0.5 0.5 1 1
parameter float4 TargetShift = 0.5 0.5 0 0

sampler FrameSampler 0
sampler TargetSampler 2 texture RenderTargetTexture filter point address clamp
# The copy of the picture behind a distortion sprite (the device's stage 1).
sampler ScreenSampler 1 filter linear address clamp

code common
VARYING vec4 vColor;
VARYING vec4 vTex0;
VARYING vec4 vTex1;
VARYING float vHeight;
endcode

# ---- surface sprites

code vsObject
void main() {
  vec4 world = mul(vec4(gw_Position.xyz, 1.0), mWorldView);
  vec4 ground = mul(vec4(world.x, world.y, 0.0, 1.0), mView);
  vec4 lift = mul(vec4(0.0, 0.0, world.z, 0.0), mView);
  vec4 view = vec4(ground.x, ground.y * 0.7070602 + lift.y, ground.z + lift.z, 1.0);
  gl_Position = d3d_clip(mul(view, mProjection));
  vTex0 = vec4((gw_Position.x + TexShift.x) / TexSize.x,
               (gw_Position.y * 0.7070602 - gw_Position.z + TexShift.y) / TexSize.y, 0.0, 1.0);
  vHeight = world.z;
  vColor = Diffuse;
}
endcode

code psObject
void main() {
  vec4 t = texture(FrameSampler, vTex0.xy);
  gw_Output(vec4(t.rgb * Diffuse.rgb + Specular.rgb, t.a * Diffuse.a));
}
endcode

# Opaque sprites at the high detail levels leave half their height (1 to 255)
# in the target's alpha, which the lights read.
code psObjectWithZ
void main() {
  vec4 t = texture(FrameSampler, vTex0.xy);
  if (t.a * Diffuse.a <= 0.0) discard;
  float height = clamp(floor(vHeight * 0.5), 1.0, 255.0);
  gw_Output(vec4(t.rgb * Diffuse.rgb + Specular.rgb, height / 255.0));
}
endcode

technique DrawObject
  pass P0
    vertexshader vsObject
    pixelshader psObject
  endpass
endtechnique

technique DrawObjectWithZ
  pass P0
    vertexshader vsObject
    pixelshader psObjectWithZ
  endpass
endtechnique

# Without shaders the device's fixed-function stages draw, with the states
# the renderer set (the texture factor in place of the diffuse colour).
technique DrawObjectWithoutShader
  pass P0
  endpass
endtechnique

# ---- lights

code vsScreen
void main() {
  gl_Position = d3d_screen(gw_Position);
  vColor = gw_Diffuse;
  vTex0 = gw_TexCoord0;
  vTex1 = gw_TexCoord1;
}
endcode


code psLight10
void main() {
  vec4 scene = texture(TargetSampler, vTex0.xy);
  vec2 d = (vTex1.xy - 0.5) * 2.0;
  float fall = max(0.2 / (dot(d, d) + 0.04) - 0.2, 0.0) / 4.8;
  // How far the scene's pixel rises above the light, in half sizes.
  float above = scene.a * 510.0 * ZCoeff.y / 512.0 - (vTex1.z - 0.5);
  float k = clamp(1.0 - max(above, 0.0), 0.0, 1.0);
  gw_Output(vec4(scene.rgb * LightColor.rgb * (fall * k / vTex1.w), 0.0));
}
endcode

code psLight20
void main() {
  vec4 scene = texture(TargetSampler, vTex0.xy);
  vec2 d = vec2(vTex1.x, (vTex1.y + vTex1.z) * 0.7070602);
  float fall = max(0.2 / (dot(d, d) + 0.04) - 0.2, 0.0) / 4.8;
  float above = scene.a * 510.0 * ZCoeff.y / 512.0 - vTex1.z;
  float k = clamp(1.0 - max(above, 0.0), 0.0, 1.0);
  gw_Output(vec4(scene.rgb * LightColor.rgb * (fall * k / vTex1.w), 0.0));
}
endcode

technique DrawLight10
  pass P0
    vertexshader vsScreen
    pixelshader psLight10
  endpass
endtechnique

technique DrawLight20
  pass P0
    vertexshader vsScreen
    pixelshader psLight20
  endpass
endtechnique

# ---- looked up by the renderer, not drawn by it

# A background picture of pre-transformed vertices that writes its depth.
code psBack
void main() {
  gw_Output(texture(FrameSampler, vTex0.xy) * vColor);
}
endcode

technique DrawBackWithZ
  pass P0
    vertexshader vsScreen
    pixelshader psBack
    state ZWRITEENABLE TRUE
  endpass
endtechnique

# Fog of pre-transformed vertices: their colour, blended by its alpha.
code psFog
void main() {
  gw_Output(vColor);
}
endcode

technique DrawVolumeFog
  pass P0
    vertexshader vsScreen
    pixelshader psFog
    state ALPHABLENDENABLE TRUE
    state SRCBLEND SRCALPHA
    state DESTBLEND INVSRCALPHA
    state ZWRITEENABLE FALSE
  endpass
endtechnique

# ---- distortion (draw kind 6): the frame's red and green bend the picture
# behind the sprite, which the renderer copied to stage 1.

code vsDistortion
void main() {
  vec4 world = mul(vec4(gw_Position.xyz, 1.0), mWorldView);
  vec4 ground = mul(vec4(world.x, world.y, 0.0, 1.0), mView);
  vec4 lift = mul(vec4(0.0, 0.0, world.z, 0.0), mView);
  vec4 clip = mul(vec4(ground.x, ground.y * 0.7070602 + lift.y, ground.z + lift.z, 1.0), mProjection);
  gl_Position = d3d_clip(clip);
  vTex0 = vec4((gw_Position.x + TexShift.x) / TexSize.x,
               (gw_Position.y * 0.7070602 - gw_Position.z + TexShift.y) / TexSize.y, 0.0, 1.0);
  vTex1 = vec4(clip.x / clip.w * TargetMul.x + TargetShift.x, -clip.y / clip.w * TargetMul.y + TargetShift.y, 0.0, 1.0);
  vColor = Diffuse;
}
endcode

code psDistortion
void main() {
  vec4 bend = texture(FrameSampler, vTex0.xy);
  vec2 offset = (bend.rg * 2.0 - 1.0) * 8.0 / TargetSize.xy;
  vec4 behind = texture(ScreenSampler, vTex1.xy + offset);
  gw_Output(vec4(behind.rgb * Diffuse.rgb + Specular.rgb, bend.a * Diffuse.a));
}
endcode

technique DrawDistortion
  pass P0
    vertexshader vsDistortion
    pixelshader psDistortion
  endpass
endtechnique
