// DIALOG_UNIT: the part of every unit that speaks dialogs of the dialog
// server. Two channels: speech, shown as text in a bubble sprite that rides
// in the unit's link chain, and radio, handed to the host listener. A dialog
// starts through SetDialog; its phrases advance by game time from the unit's
// movement step (Update). It reaches its unit only through the five
// operations the unit implements.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"

class SPRITE;
class DIALOG_ENTRY;

struct DIALOG_CHANNEL {
  int32_t dialog = 0;      // the dialog playing; 0 = none
  int32_t phrase = 0;      // index of the current phrase
  int32_t startTime = 0;   // game clock when the phrase started or the channel stopped
  int32_t lastDialog = 0;  // the dialog most recently started here
};

class DIALOG_UNIT {
 public:
  static constexpr int kSpeech = 0;
  static constexpr int kRadio = 1;
  // A dialog does not start again within this time of its last phrase start
  // or of its stop on the channel.
  static constexpr int kRepeatGap = 5000;
  // The empty bubble between two phrases.
  static constexpr int kBlankGap = 100;
  // Where a new bubble stands from its unit, beside the dialog's own offset.
  static constexpr float kBubbleRise = 200.0f;
  // The text sprite's layout word for a bubble.
  static constexpr int kBubbleLayout = 5;

  DIALOG_UNIT() = default;
  virtual ~DIALOG_UNIT();
  DIALOG_UNIT(const DIALOG_UNIT&) = delete;
  DIALOG_UNIT& operator=(const DIALOG_UNIT&) = delete;

  // What the unit gives its dialogs: the first sprite of its link chain, its
  // error line, its position, appending to its chain and playing a sound.
  virtual SPRITE* DlgGetLink() = 0;
  virtual void DlgError(unsigned kind, const char* text, int value) = 0;
  virtual VECTOR3 DlgGetCoor() = 0;
  virtual void DlgAppendLink(SPRITE* sprite) = 0;
  virtual void DlgPlaySFX(int sfx) = 0;

  void SetDialog(int dialog);
  // Both channels, speech first.
  void Update();
  void UpdateChannel(int channel);
  void StopDialog(int channel);
  void StopAll();
  // Either channel plays a dialog.
  bool IsTalking() const { return channels_[kSpeech].dialog != 0 || channels_[kRadio].dialog != 0; }
  // Tells the host listener of a radio phrase (dialog, phrase), or that the
  // radio falls silent (0, 0), which only the current speaker may do.
  void NotifyRadio(int dialog, int phrase);

  const DIALOG_CHANNEL& GetChannel(int channel) const { return channels_[channel & 1]; }

 protected:
  // Shows the channel's current phrase, or an empty one; false when nothing
  // could show it.
  bool PlayPhrase(int channel, bool blank);

 private:
  DIALOG_ENTRY* GetEntry(int dialog) const;
  // The first sprite of the chain whose type number is the font.
  SPRITE* FindBubble(int font);

  DIALOG_CHANNEL channels_[2];
};

// The unit whose radio phrase was last handed to the host listener.
extern DIALOG_UNIT* RadioSpeaker;
