// The cost of one change of a ringer, the look-ahead to rounds included. next() runs on the audio
// thread once per row and ringer; its worst case is a ringer on eight bells thrown off its plain
// course, whose look-ahead never finds rounds.

#include "tower/Ringing.h"

#include <benchmark/benchmark.h>

using keld::tarn::Call;
using keld::tarn::Ringing;

namespace
{
/** A ringer on `bells` bells, started on `method` and, with `offCourse`, given a bob at the first
    change that takes one, so that its plain changes never come back to rounds. */
Ringing makeRinger (int bells, int method, bool offCourse)
{
    Ringing r;
    r.restart (bells, method);
    if (offCourse)
    {
        r.pendingCall = static_cast<int> (Call::bob);
        while (r.pendingCall != 0 || r.heldCall != 0)
            r.next();
    }
    return r;
}

/** Rings `r` change by change; every change is timed from a copy of the same state so that each
    iteration does the same work. */
void ringChanges (benchmark::State& state, const Ringing& r, bool expectOffCourse)
{
    Ringing probe = r;
    probe.next();
    if (expectOffCourse && probe.changesToRounds != -1)
    {
        state.SkipWithError ("the ringer came back within the look-ahead");
        return;
    }

    for (auto _ : state)
    {
        Ringing ringer = r;
        benchmark::DoNotOptimize (ringer);
        ringer.next();
        benchmark::DoNotOptimize (ringer.changesToRounds);
    }
}

void BM_NextOffCourse (benchmark::State& state)
{
    const int method = static_cast<int> (state.range (0));
    ringChanges (state, makeRinger (8, method, true), true);
    state.SetLabel (method == Ringing::bob         ? "BOB 8, after a bob"
                    : method == Ringing::grandsire ? "GRANDSIRE 8, after a bob"
                    : method == Ringing::rounds    ? "ROUNDS 8, after a bob"
                    : method == Ringing::add       ? "ADD 8, after a bob"
                    : method == Ringing::mirror    ? "MIRROR 8, after a bob"
                                                   : "8 bells, after a bob");
}

void BM_NextPlainCourse (benchmark::State& state)
{
    const int method = static_cast<int> (state.range (0));
    ringChanges (state, makeRinger (8, method, false), false);
    state.SetLabel (method == Ringing::bob ? "BOB 8, first change (111 ahead)" : "GRANDSIRE 8, first change (69 ahead)");
}
} // namespace

BENCHMARK (BM_NextOffCourse)
    ->Arg (Ringing::bob)
    ->Arg (Ringing::grandsire)
    ->Arg (Ringing::rounds)
    ->Arg (Ringing::add)
    ->Arg (Ringing::mirror);
BENCHMARK (BM_NextPlainCourse)->Arg (Ringing::bob)->Arg (Ringing::grandsire);
