/*
 * Tests for the Ringing change generator. restart clamps the bell count, picks the method actually
 * rung and resets every counter. Each next() rings one change: calls set in pendingCall wait for a
 * lead end, except in GRANDSIRE, which holds its call in heldCall over its last changes, and in
 * the simple methods, which take a call at once. changesToRounds counts the plain changes left
 * before the ringer is back at its start, or -1 beyond the look-ahead. The helpers render a row as
 * bell digits and split a list of expected rows, so each case compares text row by row.
 */
#include "tower/Ringing.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using keld::tarn::Call;
using keld::tarn::Ringing;

// The tests copy a ringer by value to ring a plain twin beside a called one; this keeps those
// copies plain memberwise copies.
static_assert (std::is_trivially_copyable_v<Ringing>);

namespace
{
/** The row as bell numbers from 1, e.g. "21354". */
std::string rowText (const Ringing& r)
{
    // Each place holds a bell index from 0, written as a digit from '1'; bells are clamped to at
    // most 8, so every bell is one character.
    std::string s;
    // Only rowLength places are read: ADD, SHED and MIRROR ring rows shorter than the bell count.
    for (int i = 0; i < r.rowLength; ++i)
        s += static_cast<char> ('1' + r.row[i]);
    return s;
}

// Splits a space-separated list of expected rows, such as "123 213 231", into one string per row.
std::vector<std::string> words (const std::string& text)
{
    std::istringstream in (text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back (w);
    return out;
}

// A ringer freshly restarted, so every test starts from its start row with all counters at zero.
Ringing started (int bells, int method)
{
    Ringing r;
    r.restart (bells, method);
    return r;
}

const char* methodName (int m)
{
    // Listed by method number; any number outside 0 to 8, such as the 9 used for an unknown
    // choice, is labelled OTHER.
    static const char* names[] = { "ROUNDS", "HUNT", "BOB", "GRANDSIRE", "ADD", "SHED", "MIRROR", "FIRE", "CLIP" };
    return m >= 0 && m < 9 ? names[m] : "OTHER";
}

std::string label (int method, int bells)
{
    // Used only in SCOPED_TRACE, so a failing case names its method and bell count.
    return std::string (methodName (method)) + " on " + std::to_string (bells);
}
} // namespace

//==============================================================================
TEST (Ringing, RestartClampsTheCountAndChoosesWhatIsRung)
{
    // count and method are what restart is given; bells, working, kind, cover, leadLength and row
    // are what it must choose, kind being the method actually rung.
    struct Case { int count, method, bells, working, kind; bool cover; int leadLength; const char* row; };
    // Counts below 1 clamp to 1 and above 8 to 8. HUNT and BOB leads are twice the working bells
    // (8 bells, 16 changes); the other methods have leads of 1. GRANDSIRE on 6 or 8 rings 5 or 7
    // working bells with the top one as a cover, so 6 bells gives a lead of 10.
    const Case cases[] = {
        { -5, Ringing::hunt, 1, 1, Ringing::hunt, false, 2, "1" },
        { 0, Ringing::hunt, 1, 1, Ringing::hunt, false, 2, "1" },
        { 1, Ringing::bob, 1, 1, Ringing::bob, false, 2, "1" },
        { 2, Ringing::bob, 2, 2, Ringing::bob, false, 4, "12" },
        { 8, Ringing::bob, 8, 8, Ringing::bob, false, 16, "12345678" },
        { 12, Ringing::hunt, 8, 8, Ringing::hunt, false, 16, "12345678" },
        { 1000, Ringing::rounds, 8, 8, Ringing::rounds, false, 1, "12345678" },
        { 0, Ringing::add, 1, 1, Ringing::add, false, 1, "1" },
        { 12, Ringing::shed, 8, 8, Ringing::shed, false, 1, "12345678" },
        { 9, Ringing::mirror, 8, 8, Ringing::mirror, false, 1, "12345678" },
        // GRANDSIRE needs five working bells; with fewer it rings BOB on every bell.
        { 1, Ringing::grandsire, 1, 1, Ringing::bob, false, 2, "1" },
        { 2, Ringing::grandsire, 2, 2, Ringing::bob, false, 4, "12" },
        { 3, Ringing::grandsire, 3, 3, Ringing::bob, false, 6, "123" },
        { 4, Ringing::grandsire, 4, 4, Ringing::bob, false, 8, "1234" },
        { 5, Ringing::grandsire, 5, 5, Ringing::grandsire, false, 10, "12345" },
        { 6, Ringing::grandsire, 6, 5, Ringing::grandsire, true, 10, "123456" },
        { 7, Ringing::grandsire, 7, 7, Ringing::grandsire, false, 14, "1234567" },
        { 8, Ringing::grandsire, 8, 7, Ringing::grandsire, true, 14, "12345678" },
        { 40, Ringing::grandsire, 8, 7, Ringing::grandsire, true, 14, "12345678" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (label (c.method, c.count));
        Ringing r;
        // Dirty every counter first: restart must reset all of them.
        r.restart (7, Ringing::mirror);
        r.pendingCall = 2;
        r.heldCall = 1;
        // Two changes move the row, leadPosition and changesRung away from their start values.
        r.next();
        r.next();
        r.rotation = 3;
        r.fireOffset = 4;
        r.changesToRounds = -1;

        r.restart (c.count, c.method);
        EXPECT_EQ (r.bells, c.bells);
        EXPECT_EQ (r.workingBells, c.working);
        EXPECT_EQ (r.method, c.method);
        EXPECT_EQ (r.kind, c.kind);
        EXPECT_EQ (r.coverBell, c.cover);
        EXPECT_EQ (r.leadLength, c.leadLength);
        EXPECT_EQ (rowText (r), c.row);
        EXPECT_EQ (r.leadPosition, 0);
        EXPECT_EQ (r.pendingCall, 0);
        EXPECT_EQ (r.heldCall, 0);
        EXPECT_EQ (r.changesRung, 0);
        EXPECT_EQ (r.changesToRounds, 0);
        EXPECT_EQ (r.rotation, 0);
        EXPECT_EQ (r.fireOffset, 0);
        EXPECT_FALSE (r.swapped);
        EXPECT_FALSE (r.mirrored);
        // Only SHED starts shrinking, and its addLength starts at the full bell count; every other
        // method starts addLength at 1, the single bell ADD starts from.
        EXPECT_EQ (r.shrinking, c.kind == Ringing::shed);
        EXPECT_EQ (r.addLength, c.kind == Ringing::shed ? c.bells : 1);
        EXPECT_TRUE (r.atStart());
    }
}

//==============================================================================
// The plain course of every method on 3 to 8 bells: the changes until the ringer is back at its
// start, the lead length, and the look-ahead count at every change on the way.
TEST (Ringing, PlainCoursesAndLeadLengths)
{
    // course and leadLength hold one entry per stage from 3 to 8 bells, in that order.
    struct Case { int method; int course[6]; int leadLength[6]; };
    // BOB's course is n - 1 leads: on five bells 4 x 10 = 40. GRANDSIRE on 6 and 8 rings the same
    // course as on 5 and 7, since its cover bell does not work. HUNT comes round in one lead; ADD
    // and SHED take n changes, MIRROR two.
    const Case cases[] = {
        { Ringing::hunt, { 6, 8, 10, 12, 14, 16 }, { 6, 8, 10, 12, 14, 16 } },
        { Ringing::bob, { 12, 24, 40, 60, 84, 112 }, { 6, 8, 10, 12, 14, 16 } },
        { Ringing::grandsire, { 12, 24, 30, 30, 70, 70 }, { 6, 8, 10, 10, 14, 14 } },
        { Ringing::add, { 3, 4, 5, 6, 7, 8 }, { 1, 1, 1, 1, 1, 1 } },
        { Ringing::shed, { 3, 4, 5, 6, 7, 8 }, { 1, 1, 1, 1, 1, 1 } },
        { Ringing::mirror, { 2, 2, 2, 2, 2, 2 }, { 1, 1, 1, 1, 1, 1 } },
        // Every change of these is already at the start.
        { Ringing::rounds, { 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1, 1 } },
        { Ringing::fire, { 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1, 1 } },
        { Ringing::clip, { 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        for (int n = 3; n <= 8; ++n)
        {
            SCOPED_TRACE (label (c.method, n));
            // Stage n is stored at index n - 3.
            const int course = c.course[n - 3];
            auto r = started (n, c.method);
            EXPECT_EQ (r.leadLength, c.leadLength[n - 3]);

            int changes = 0;
            // Two whole courses are rung, so the count must wrap back to the course length after
            // the first return and repeat the same values.
            do
            {
                r.next();
                ++changes;
                ASSERT_EQ (r.changesRung, changes);
                // The expected countdown: BOB on five bells after 15 changes is 15 into its course
                // of 40, so 25 changes remain; at 40 and 80 it is 0.
                const int intoCourse = changes % course;
                ASSERT_EQ (r.changesToRounds, intoCourse == 0 ? 0 : course - intoCourse) << "after change " << changes;
                ASSERT_EQ (r.atStart(), changes % course == 0) << "after change " << changes;
            } while (changes < 2 * course); // two courses: the second one repeats the first
        }
    }
}

//==============================================================================
// Whole rows (bell numbers from 1) from rounds: plain hunt over a course, and the first lead of
// BOB and GRANDSIRE on odd and even stages, the lead end row last.
TEST (Ringing, FirstLeadsRowByRow)
{
    struct Case { int method, bells; const char* rows; };
    // BOB's lead differs from HUNT's only at its last change: on four bells 1324 goes to 1342
    // rather than back to 1234, which starts the next lead.
    const Case cases[] = {
        { Ringing::hunt, 3, "123 213 231 321 312 132 123" },
        { Ringing::hunt, 4, "1234 2143 2413 4231 4321 3412 3142 1324 1234" },
        { Ringing::hunt, 5, "12345 21435 24153 42513 45231 54321 53412 35142 31524 13254 12345" },
        { Ringing::hunt, 6, "123456 214365 241635 426153 462513 645231 654321 563412 536142 351624 315264 132546 123456" },
        { Ringing::hunt, 7, "1234567 2143657 2416375 4261735 4627153 6472513 6745231 7654321 7563412 5736142 5371624 "
                            "3517264 3152746 1325476 1234567" },
        { Ringing::hunt, 8, "12345678 21436587 24163857 42618375 46281735 64827153 68472513 86745231 87654321 "
                            "78563412 75836142 57381624 53718264 35172846 31527486 13254768 12345678" },
        { Ringing::bob, 3, "123 213 231 321 312 132 132" },
        { Ringing::bob, 4, "1234 2143 2413 4231 4321 3412 3142 1324 1342" },
        { Ringing::bob, 5, "12345 21435 24153 42513 45231 54321 53412 35142 31524 13254 13524" },
        { Ringing::bob, 6, "123456 214365 241635 426153 462513 645231 654321 563412 536142 351624 315264 132546 135264" },
        { Ringing::bob, 7, "1234567 2143657 2416375 4261735 4627153 6472513 6745231 7654321 7563412 5736142 5371624 "
                           "3517264 3152746 1325476 1352746" },
        { Ringing::bob, 8, "12345678 21436587 24163857 42618375 46281735 64827153 68472513 86745231 87654321 "
                           "78563412 75836142 57381624 53718264 35172846 31527486 13254768 13527486" },
        { Ringing::grandsire, 5, "12345 21354 23145 32415 34251 43521 45312 54132 51423 15243 12534" },
        { Ringing::grandsire, 6, "123456 213546 231456 324156 342516 435216 453126 541326 514236 152436 125346" },
        { Ringing::grandsire, 7, "1234567 2135476 2314567 3241657 3426175 4362715 4637251 6473521 6745312 7654132 "
                                 "7561423 5716243 5172634 1527364 1253746" },
        { Ringing::grandsire, 8, "12345678 21354768 23145678 32416578 34261758 43627158 46372518 64735218 67453128 "
                                 "76541328 75614238 57162438 51726348 15273648 12537468" },
        // Too few bells for GRANDSIRE: Plain Bob.
        { Ringing::grandsire, 4, "1234 2143 2413 4231 4321 3412 3142 1324 1342" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (label (c.method, c.bells));
        // Each list holds the start row and every change of one lead, so it has leadLength + 1
        // rows.
        const auto rows = words (c.rows);
        auto r = started (c.bells, c.method);
        ASSERT_EQ (static_cast<int> (rows.size()), r.leadLength + 1);
        EXPECT_EQ (rowText (r), rows[0]);
        for (size_t i = 1; i < rows.size(); ++i)
        {
            r.next();
            EXPECT_EQ (rowText (r), rows[i]) << "change " << i;
            // leadPosition wraps to 0 on the lead end row, since i equals leadLength there.
            EXPECT_EQ (r.leadPosition, static_cast<int> (i) % r.leadLength);
        }
    }
}

//==============================================================================
// A call on BOB waits for the lead end and is rung there: bob 14 (145 on odd stages), single
// 1234 (123 on odd stages). Three working bells have no room for a call: it is consumed and the
// lead end rings plain.
TEST (Ringing, BobAndSingleAtABobLeadEnd)
{
    // leadEnd is the row rung by the last change of the first lead when the call is given at its
    // start.
    struct Case { int method, bells; Call call; const char* leadEnd; };
    const Case cases[] = {
        { Ringing::bob, 3, Call::plain, "132" },
        { Ringing::bob, 3, Call::bob, "132" },
        { Ringing::bob, 3, Call::single, "132" },
        { Ringing::grandsire, 3, Call::bob, "132" },
        { Ringing::grandsire, 3, Call::single, "132" },
        { Ringing::bob, 4, Call::plain, "1342" },
        { Ringing::bob, 4, Call::bob, "1234" },
        { Ringing::bob, 4, Call::single, "1324" },
        // GRANDSIRE fallen back to BOB on four bells takes its calls like any BOB on four.
        { Ringing::grandsire, 4, Call::bob, "1234" },
        { Ringing::grandsire, 4, Call::single, "1324" },
        { Ringing::bob, 5, Call::plain, "13524" },
        { Ringing::bob, 5, Call::bob, "12354" },
        { Ringing::bob, 5, Call::single, "13245" },
        { Ringing::bob, 6, Call::plain, "135264" },
        { Ringing::bob, 6, Call::bob, "123564" },
        { Ringing::bob, 6, Call::single, "132564" },
        { Ringing::bob, 7, Call::bob, "1235746" },
        { Ringing::bob, 7, Call::single, "1324567" },
        { Ringing::bob, 8, Call::bob, "12357486" },
        { Ringing::bob, 8, Call::single, "13257486" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (label (c.method, c.bells) + " call " + std::to_string (static_cast<int> (c.call)));
        auto r = started (c.bells, c.method);
        // An uncalled twin that rings the same changes, to show the call changes nothing before
        // the lead end.
        auto plain = r;
        r.pendingCall = static_cast<int> (c.call); // given at the lead head: waits a whole lead

        // Every change but the last of the lead: the call stays pending and the rows match the
        // twin's.
        for (int i = 0; i < r.leadLength - 1; ++i)
        {
            r.next();
            plain.next();
            ASSERT_EQ (r.pendingCall, static_cast<int> (c.call)) << "still waiting after change " << i + 1;
            ASSERT_EQ (rowText (r), rowText (plain));
        }

        r.next();
        EXPECT_EQ (rowText (r), c.leadEnd);
        EXPECT_EQ (r.pendingCall, 0);
        EXPECT_EQ (r.leadPosition, 0);
        // method stays as asked even where GRANDSIRE on four bells rings BOB as its kind.
        EXPECT_EQ (r.method, c.method);
    }
}

// Grandsire's call is taken two changes before the lead end and held over both: bob 3 then 1,
// single 3 then 123. A call that arrives after that waits for the next lead.
TEST (Ringing, GrandsireHoldsItsCallOverTheLastTwoChanges)
{
    // lastThree is the lead's last three rows, the last being the lead end.
    struct Case { int bells; Call call; const char* lastThree; };
    const Case cases[] = {
        { 5, Call::plain, "51423 15243 12534" },
        { 5, Call::bob, "51423 15432 14523" },
        { 5, Call::single, "51423 15432 15423" },
        { 6, Call::bob, "514236 154326 145236" },
        { 6, Call::single, "514236 154326 154236" },
        { 7, Call::bob, "5172634 1576243 1752634" },
        { 7, Call::single, "5172634 1576243 1572634" },
        { 8, Call::bob, "51726348 15762438 17526348" },
        { 8, Call::single, "51726348 15762438 15726348" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("GRANDSIRE on " + std::to_string (c.bells) + " call " + std::to_string (static_cast<int> (c.call)));
        const auto expected = words (c.lastThree);
        auto r = started (c.bells, Ringing::grandsire);
        // On five bells L is 10 and the plain lead ends 51423, 15243, 12534, as in the first-lead
        // table.
        const int L = r.leadLength;
        r.pendingCall = static_cast<int> (c.call);

        // Stops on the row at lead position L - 3 (54132 on five bells), so the next three changes
        // are the last three of the lead.
        while (r.leadPosition < L - 3)
            r.next();
        r.next(); // change L-3
        EXPECT_EQ (rowText (r), expected[0]);
        // One change later the call is still only pending; nothing in the row has changed.
        EXPECT_EQ (r.pendingCall, static_cast<int> (c.call));
        EXPECT_EQ (r.heldCall, 0);

        // The change into lead position L - 1 takes the call into heldCall, and that row already
        // differs from plain: 15432 against 15243 on five bells.
        r.next(); // change L-2 takes the call
        EXPECT_EQ (rowText (r), expected[1]);
        EXPECT_EQ (r.pendingCall, 0);
        EXPECT_EQ (r.heldCall, static_cast<int> (c.call));

        // The lead end rings the held call too, and clears it.
        r.next(); // the lead end rings it and lets it go
        EXPECT_EQ (rowText (r), expected[2]);
        EXPECT_EQ (r.heldCall, 0);
        EXPECT_EQ (r.leadPosition, 0);
    }

    // Too late for this lead: the lead end rings plain and the call waits for the next one.
    auto r = started (5, Ringing::grandsire);
    // Stands one change before the lead end, past the point where GRANDSIRE takes its call.
    while (r.leadPosition < 9)
        r.next();
    r.pendingCall = static_cast<int> (Call::bob);
    r.next();
    EXPECT_EQ (rowText (r), "12534");
    EXPECT_EQ (r.pendingCall, static_cast<int> (Call::bob));
    // Nine changes later the ringer is again at lead position 9, where the call is taken, so it
    // has passed from pending to held.
    for (int i = 0; i < 9; ++i)
        r.next();
    EXPECT_EQ (r.pendingCall, 0);
    EXPECT_EQ (r.heldCall, static_cast<int> (Call::bob));
}

TEST (Ringing, HuntIgnoresCallsButConsumesThemAtTheLeadEnd)
{
    for (const Call call : { Call::bob, Call::single })
    {
        // On five bells HUNT's lead of ten changes is its whole course, so it ends back at the
        // start with the call consumed.
        auto r = started (5, Ringing::hunt);
        auto plain = r;
        r.pendingCall = static_cast<int> (call);
        for (int i = 0; i < 10; ++i)
        {
            r.next();
            plain.next();
            EXPECT_EQ (rowText (r), rowText (plain));
        }
        EXPECT_EQ (r.pendingCall, 0);
        EXPECT_TRUE (r.atStart());
    }
}

//==============================================================================
// The simple methods, change by change, with the calls they take at once ('.' plain, 'B' bob,
// 'S' single). `rows` begins with the row after restart; `toRounds` follows every change.
TEST (Ringing, SimpleMethodSequences)
{
    // calls gives one call per change, rows start with the row after restart, and toRounds gives
    // the count after each change.
    struct Case { int method, bells; const char* calls; const char* rows; std::vector<int> toRounds; };
    // ROUNDS: a bob turns the row left by one place, so five bobs come round; a single swaps the
    // first two bells. ADD grows the row by one bell a change and wraps to one bell; SHED drops
    // the last bell a change. MIRROR on one or two bells keeps its row text yet still counts 1,
    // then 0, so being at the start depends on more than the row.
    const Case cases[] = {
        { Ringing::rounds, 5, "...", "12345 12345 12345 12345", { 0, 0, 0 } },
        { Ringing::rounds, 5, "B", "12345 23451", { -1 } },
        { Ringing::rounds, 5, "BBBBB", "12345 23451 34512 45123 51234 12345", { -1, -1, -1, -1, 0 } },
        { Ringing::rounds, 5, "S.S", "12345 21345 21345 12345", { -1, -1, 0 } },
        { Ringing::rounds, 5, "BS", "12345 23451 13452", { -1, -1 } },
        { Ringing::rounds, 1, "BB", "1 1 1", { 0, 0 } },
        { Ringing::rounds, 2, "SB", "12 21 12", { -1, -1 } },
        { Ringing::clip, 5, "B", "12345 23451", { -1 } },
        { 9, 5, "B.", "12345 23451 23451", { -1, -1 } }, // an unknown choice rings like ROUNDS

        { Ringing::add, 5, ".....", "1 12 123 1234 12345 1", { 4, 3, 2, 1, 0 } },
        { Ringing::add, 1, "..", "1 1 1", { 0, 0 } },
        { Ringing::add, 2, "...", "1 12 1 12", { 1, 0, 1 } },
        { Ringing::add, 3, "...", "1 12 123 1", { 2, 1, 0 } },
        { Ringing::add, 5, "B...", "1 23 234 2345 23451", { -1, -1, -1, -1 } },
        { Ringing::add, 5, "..S.S", "1 12 123 12 1 12", { 4, 3, -1, -1, 4 } },

        { Ringing::shed, 5, ".....", "12345 1234 123 12 1 12345", { 4, 3, 2, 1, 0 } },
        { Ringing::shed, 1, "..", "1 1 1", { 0, 0 } },
        { Ringing::shed, 2, "...", "12 1 12 1", { 1, 0, 1 } },
        { Ringing::shed, 3, "...", "123 12 1 123", { 2, 1, 0 } },
        { Ringing::shed, 5, "S", "12345 1", { -1 } },

        { Ringing::mirror, 6, "...", "123456 5432 123456 5432", { 1, 0, 1 } },
        { Ringing::mirror, 5, "..", "12345 432 12345", { 1, 0 } },
        { Ringing::mirror, 3, "...", "123 2 123 2", { 1, 0, 1 } },
        { Ringing::mirror, 2, "...", "12 12 12 12", { 1, 0, 1 } },
        { Ringing::mirror, 1, "..", "1 1 1", { 1, 0 } },
        { Ringing::mirror, 6, "S.S", "123456 5431 213456 5432", { -1, -1, 1 } },
        { Ringing::mirror, 6, "B.", "123456 6543 234561", { -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (label (c.method, c.bells) + " calls " + c.calls);
        const auto rows = words (c.rows);
        const std::string calls = c.calls;
        ASSERT_EQ (rows.size(), calls.size() + 1);
        ASSERT_EQ (c.toRounds.size(), calls.size());

        auto r = started (c.bells, c.method);
        EXPECT_EQ (rowText (r), rows[0]);
        for (size_t i = 0; i < calls.size(); ++i)
        {
            // The same call numbers as elsewhere in these tests: 1 a bob, 2 a single, 0 plain.
            r.pendingCall = calls[i] == 'B' ? 1 : calls[i] == 'S' ? 2 : 0;
            r.next();
            EXPECT_EQ (r.pendingCall, 0) << "a simple method takes the call at once";
            EXPECT_EQ (rowText (r), rows[i + 1]) << "change " << i + 1;
            EXPECT_EQ (r.changesToRounds, c.toRounds[i]) << "change " << i + 1;
            EXPECT_EQ (r.atStart(), c.toRounds[i] == 0);
        }
    }
}

// FIRE's row stays in rounds; its bobs and singles move the octave offset within -n..n.
TEST (Ringing, FireOffsetStaysWithinTheBells)
{
    // Each step rings its call repeat times, then checks the offset and the count reached.
    struct Step { char call; int repeat, offset, toRounds; };
    struct Case { int bells; std::vector<Step> steps; };
    // Bobs raise the offset by one and singles lower it, clamped to -n..n: seven bobs on five
    // bells stop at 5 and twelve singles at -5. Plain changes never move it, so on eight bells,
    // left at 8, the count stays -1.
    const Case cases[] = {
        { 5, { { 'B', 7, 5, -1 }, { 'S', 12, -5, -1 }, { 'B', 5, 0, 0 }, { '.', 3, 0, 0 } } },
        { 1, { { 'B', 3, 1, -1 }, { 'S', 1, 0, 0 }, { 'S', 4, -1, -1 } } },
        { 8, { { 'S', 9, -8, -1 }, { 'B', 20, 8, -1 }, { '.', 2, 8, -1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (label (Ringing::fire, c.bells));
        auto r = started (c.bells, Ringing::fire);
        const auto rounds = rowText (r);
        for (const auto& step : c.steps)
        {
            for (int i = 0; i < step.repeat; ++i)
            {
                r.pendingCall = step.call == 'B' ? 1 : step.call == 'S' ? 2 : 0;
                r.next();
            }
            EXPECT_EQ (r.fireOffset, step.offset) << "after " << step.repeat << " x " << step.call;
            EXPECT_EQ (r.changesToRounds, step.toRounds);
            // FIRE never leaves rounds; only its offset moves.
            EXPECT_EQ (rowText (r), rounds);
        }
    }
}

//==============================================================================
TEST (Ringing, ChangesToRoundsIsPlainAndGivesUpBeyondTheLookAhead)
{
    // A waiting call does not enter the plain count.
    auto waiting = started (6, Ringing::bob);
    // BOB on six bells has a course of 60; a call still waiting is not counted, so one change
    // leaves 59.
    waiting.pendingCall = static_cast<int> (Call::bob);
    waiting.next();
    EXPECT_EQ (waiting.changesToRounds, 59);

    // A bob at the first lead end of Plain Bob leaves the plain course for good.
    for (int n : { 5, 6, 7, 8 })
    {
        SCOPED_TRACE (label (Ringing::bob, n));
        auto r = started (n, Ringing::bob);
        r.pendingCall = static_cast<int> (Call::bob);
        // A whole lead rings the bob at its lead end.
        for (int i = 0; i < r.leadLength; ++i)
            r.next();
        EXPECT_EQ (r.changesToRounds, -1);
        // Three more plain leads never bring the count back from -1.
        for (int i = 0; i < 3 * r.leadLength; ++i)
        {
            r.next();
            ASSERT_EQ (r.changesToRounds, -1);
        }
    }

    // One bob brings Plain Bob Minimus back at its first lead end; three bobs in Plain Bob Minor
    // come round after the third lead.
    auto minimus = started (4, Ringing::bob);
    // A bob at Minimus's first lead end, after all eight changes, gives 1234, matching the bob row
    // in the lead end table.
    minimus.pendingCall = 1;
    for (int i = 0; i < 8; ++i)
        minimus.next();
    EXPECT_EQ (rowText (minimus), "1234");
    EXPECT_EQ (minimus.changesToRounds, 0);
    EXPECT_TRUE (minimus.atStart());

    auto minor = started (6, Ringing::bob);
    for (int lead = 0; lead < 3; ++lead)
    {
        minor.pendingCall = 1;
        // Each lead of Plain Bob Minor is twelve changes, so each bob falls on a lead end.
        for (int i = 0; i < 12; ++i)
            minor.next();
        EXPECT_EQ (minor.changesToRounds, lead < 2 ? -1 : 0) << "after lead " << lead + 1;
    }
    EXPECT_EQ (rowText (minor), "123456");
}

// The count after every change equals ringing a copy on plain, change by change, up to the full
// look-ahead, whatever calls drove the ringer where it stands (seeded random calls, every method,
// 1 to 8 bells).
TEST (Ringing, ChangesToRoundsMatchesRingingACopyOnPlain)
{
    // Takes the ringer by value and clears its calls, so the copy rings only plain changes; it
    // returns the changes until atStart, or -1 if none come within maxLookAhead.
    const auto ringPlain = [] (Ringing copy)
    {
        copy.pendingCall = 0;
        copy.heldCall = 0;
        for (int changes = 1; changes <= Ringing::maxLookAhead; ++changes)
        {
            // advance is given the call directly rather than reading pendingCall.
            copy.advance (Call::plain);
            if (copy.atStart())
                return changes;
        }
        return -1;
    };

    // A fixed seed makes the same calls fall on the same changes every run.
    std::mt19937 random (20240611u);
    int found = 0, lost = 0;
    // Method 9 is included: an unknown choice must count like ROUNDS.
    for (int method = 0; method <= 9; ++method)
    {
        for (int n = 1; n <= 8; ++n)
        {
            SCOPED_TRACE (label (method, n));
            auto r = started (n, method);
            for (int change = 0; change < 300; ++change)
            {
                // About one change in nine gets a call, bob or single at even odds.
                if (random() % 9 == 0)
                    r.pendingCall = 1 + static_cast<int> (random() % 2);
                r.next();
                // At the start the count must be 0 with no look-ahead.
                const int expected = r.atStart() ? 0 : ringPlain (r);
                ASSERT_EQ (r.changesToRounds, expected) << "after change " << change + 1;
                // Counts both outcomes, so the final check can show each branch of the look-ahead
                // was exercised.
                if (expected > 0)
                    ++found;
                else if (expected < 0)
                    ++lost;
            }
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT (found, 100);
    EXPECT_GT (lost, 100);
}

TEST (Ringing, NextAllocatesNothing)
{
    const int methods[] = { Ringing::rounds, Ringing::hunt, Ringing::bob, Ringing::grandsire, Ringing::add,
                            Ringing::shed, Ringing::mirror, Ringing::fire, Ringing::clip };
    // One ringer for each of the nine methods on each stage from 3 to 8, 54 in all.
    Ringing ringers[9 * 6];
    int k = 0;
    for (int m : methods)
        for (int n = 3; n <= 8; ++n)
            ringers[k++].restart (n, m);

    // The counter is created only after every restart, so its count covers the changes rung below.
    keld::test::AllocationCounter counter;
    for (int change = 0; change < 200; ++change)
    {
        for (auto& r : ringers)
        {
            // Every seventh change gets a call, alternating bob and single: 1 at change 0, 2 at 7,
            // 1 at 14.
            if (change % 7 == 0)
                r.pendingCall = 1 + change % 2; // calls drive some ringers off their plain course
            r.next();
        }
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Ringing, AFreshRingerIsAtRestAndSafeToChange)
{
    // A default-constructed ringer has no bells, an empty row and a lead of 1, and counts as being
    // at its start.
    Ringing r;
    EXPECT_EQ (r.bells, 0);
    EXPECT_EQ (r.leadLength, 1);
    EXPECT_EQ (r.rowLength, 0);
    EXPECT_TRUE (r.atStart());
    r.pendingCall = 1;
    // A change with a call on an empty ringer still counts as rung, but leaves the row empty and
    // the count at 0.
    r.next();
    EXPECT_EQ (r.rowLength, 0);
    EXPECT_EQ (r.changesRung, 1);
    EXPECT_EQ (r.changesToRounds, 0);
}
