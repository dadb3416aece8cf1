// The archives' upkeep around the ticks: rollover settings given to the archives, unfinished
// compressions finished, retention passes asked for, and their outcome audited and shown.
#pragma once

#include <cstdint>

namespace velmora {

class Station;
struct TApp;

// What the upkeep remembers from one tick to the next.
struct ArchiveUpkeepState {
  int64_t rolloversSeen = 0;    // the archives' rollovers counted at the last look
  bool diskLowShown = false;    // the nearly-full disk was told in the message list
  bool diskEmptyShown = false;  // ... and that no segment was left to delete
  int64_t ticksToDiskCheck = 0;
};

// After a project's archives are bound (load, save under a new name): each archive takes the
// station's rollover settings, what a crash left in its segment folder is finished, and a retention
// pass over the station's segments is asked for.
void StartArchiveUpkeep(Station& st, TApp& app);

// After every tick: compressions that failed and retention passes that ended are written to the
// audit log (and the message list, for what the operator must know); a pass is asked for after a
// rollover and when the disk holding data/ is nearly full.
void ArchiveUpkeepAfterTick(Station& st);

// At the end of a run: waits for the compressions and retention passes in progress and writes
// their outcome as ArchiveUpkeepAfterTick does.
void FinishArchiveUpkeep(Station& st);

}  // namespace velmora
