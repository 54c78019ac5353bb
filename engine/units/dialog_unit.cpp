/*
 * Plays dialogs phrase by phrase on two independent channels. SetDialog checks the entry and its
 * font, stops what the channel was playing and shows the first phrase; Update then compares the
 * game clock with startTime to blank a phrase, go on to the next or end the dialog. Speech reuses
 * one text sprite, found in the link chain by its type number, while radio goes to HostListener.
 * Entries are fetched from the server at each use, as it may lose them.
 */
#include "engine/units/dialog_unit.h"

#include "engine/dialog/dialog_server.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/units/host_listener.h"
#include "engine/units/unit_input.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/stext.h"
#include "engine/world/world_host.h"

DIALOG_UNIT* RadioSpeaker = nullptr;
// The running map's input record answers the skip-dialog action.
SkipDialogQuery SkipDialogSource = [] { return GlobalWorld && GlobalWorld->GetInput().Get(IA_SKIP_DIALOG) != 0; };

// Keeps RadioSpeaker from pointing at a destroyed unit. A bubble is not touched: the unit's own
// operations can no longer be called here.
DIALOG_UNIT::~DIALOG_UNIT() { NotifyRadio(0, 0); }

DIALOG_ENTRY* DIALOG_UNIT::GetEntry(int dialog) const {
  if (!DialogServer || !DialogServer->IsDlgNumValid(dialog)) return nullptr;
  return DialogServer->GetDialog(dialog);
}

SPRITE* DIALOG_UNIT::FindBubble(int font) {
  for (SPRITE* s = DlgGetLink(); s; s = s->GetLink())
    if (s->GetVid()->Number == font) return s;
  return nullptr;
}

void DIALOG_UNIT::SetDialog(int dialog) {
  DIALOG_ENTRY* entry = GetEntry(dialog);
  if (!entry) {
    DlgError(ERR_INVALID, "N dialog in SetDialog", dialog);
    return;
  }
  DIALOG_CHANNEL& c = channels_[entry->GetChannel()];
  if (c.dialog == dialog) return;
  // Started or stopped at 1000, the same dialog is refused at 5999 and accepted at 6000. The
  // unsigned difference still holds when the clock wraps.
  if (c.lastDialog == dialog && uint32_t(GameClock) - uint32_t(c.startTime) < uint32_t(kRepeatGap)) return;
  int font = entry->GetChannelFont();
  if (!GlobalWorld || !GlobalWorld->IsVidLoaded(font)) {
    DlgError(ERR_INVALID, "Vid for dialog in SetDialog", font);
    return;
  }
  StopDialog(entry->GetChannel());
  c.dialog = dialog;
  c.phrase = 0;
  c.lastDialog = dialog;
  // A failed start frees the channel, but lastDialog stays, so the repeat gap still applies.
  if (!PlayPhrase(entry->GetChannel(), false)) c.dialog = 0;
}

bool DIALOG_UNIT::PlayPhrase(int channel, bool blank) {
  DIALOG_CHANNEL& c = channels_[channel];
  DIALOG_ENTRY* entry = GetEntry(c.dialog);
  if (!entry) return false;
  // A blank leaves startTime alone, so the gap is still measured from the start of the phrase.
  if (!blank) {
    c.startTime = GameClock;
    int sfx = entry->GetSFX(c.phrase);
    if (sfx != 0) DlgPlaySFX(sfx);
  }
  if (entry->IsRadio()) {
    if (!HostListener) return false;
    if (blank)
      NotifyRadio(0, 0);
    else
      NotifyRadio(c.dialog, c.phrase);
    return true;
  }
  STRING text = blank ? STRING() : entry->GetText(c.phrase);
  ACTION_ARG textArg(&text);
  int font = entry->GetChannelFont();
  if (SPRITE* bubble = FindBubble(font)) {
    bubble->Action(STEXT::ACT_SET_SOURCE, textArg.Handle(), 0, 0);
    return true;
  }
  // A bubble is made for the first phrase only: one deleted later stays gone.
  if (c.phrase != 0 || !GlobalWorld) return false;
  VECTOR3 at = DlgGetCoor() + entry->GetCoor() + VECTOR3(0.0f, kBubbleRise, kBubbleRise);
  SPRITE* bubble = GlobalWorld->CreateSprite(GlobalWorld->GetVid(font), at, DIRECTION(0), nullptr);
  if (!bubble) return false;
  bubble->Action(ACT_SET_BEHAVE, kBubbleLayout, 0, 0);
  DlgAppendLink(bubble);
  bubble->Action(STEXT::ACT_SET_SOURCE, textArg.Handle(), 0, 0);
  return true;
}

void DIALOG_UNIT::Update() {
  UpdateChannel(kSpeech);
  UpdateChannel(kRadio);
}

void DIALOG_UNIT::UpdateChannel(int channel) {
  DIALOG_CHANNEL& c = channels_[channel];
  if (c.dialog == 0) return;
  DIALOG_ENTRY* entry = GetEntry(c.dialog);
  if (!entry) {
    // The server lost the dialog (reloaded): the channel falls silent.
    StopDialog(channel);
    return;
  }
  const int pause = entry->GetPauseDuration();
  // Puts the elapsed time at pause + 1, which blanks the phrase, or ends the dialog on its last
  // one.
  if (IsSkipDialogAction()) c.startTime = GameClock - pause - 1;
  const int elapsed = GameClock - c.startTime;
  if (elapsed <= pause) return;
  if (c.phrase >= entry->GetCount() - 1) {
    StopDialog(channel);
    return;
  }
  // With a pause of 3000 the bubble is empty from 3001 to 3100, and the next phrase starts after
  // that.
  if (elapsed <= pause + kBlankGap) {
    PlayPhrase(channel, true);
    return;
  }
  ++c.phrase;
  // The result is not used: if the bubble is gone, the dialog runs on to its end with sounds only.
  PlayPhrase(channel, false);
}

void DIALOG_UNIT::StopDialog(int channel) {
  DIALOG_CHANNEL& c = channels_[channel];
  if (c.dialog == 0) return;
  if (channel == kRadio) {
    NotifyRadio(0, 0);
  } else if (DIALOG_ENTRY* entry = GetEntry(c.dialog)) {
    if (SPRITE* bubble = FindBubble(entry->GetChannelFont())) {
      bubble->Unlink();
      bubble->Delete();
    }
  }
  // The repeat gap counts from this stop.
  c.startTime = GameClock;
  c.dialog = 0;
}

void DIALOG_UNIT::StopAll() {
  StopDialog(kSpeech);
  StopDialog(kRadio);
}

void DIALOG_UNIT::NotifyRadio(int dialog, int phrase) {
  if (!HostListener) return;
  if (dialog != 0) {
    RadioSpeaker = this;
    HostListener->OnRadio(dialog, phrase);
    return;
  }
  // Another unit may have taken over the radio since; its phrase must not be silenced.
  if (RadioSpeaker != this) return;
  HostListener->OnRadio(0, 0);
  RadioSpeaker = nullptr;
}
