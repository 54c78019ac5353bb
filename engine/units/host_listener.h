// HOST_LISTENER: an optional watcher of the map installed by a program that
// hosts the engine. It hears of every terrain sprite made and deleted and of
// every radio phrase that starts or stops. The editor installs none, so all
// calls are skipped unless a host sets HostListener.
#pragma once

class SPRITE;

class HOST_LISTENER {
 public:
  virtual ~HOST_LISTENER() = default;
  // A terrain sprite (or anything built on it) was made.
  virtual void OnSpriteAdded(SPRITE* sprite) = 0;
  // A terrain sprite is being deleted (not told while the map deletes all).
  virtual void OnSpriteRemoved(SPRITE* sprite) = 0;
  // A radio phrase starts (dialog, phrase) or the radio falls silent (0, 0).
  virtual void OnRadio(int dialog, int phrase) = 0;
};

// The installed listener, or none.
extern HOST_LISTENER* HostListener;
