// The people and crafts the instrument thanks. Every name is a community, a craft or a role, or
// someone whose published work the instrument rings with: the first printed change-ringing methods,
// Euclid's algorithm and the rhythms drawn from it, and the key-finding profiles used to read a
// clip's key. Plain ASCII only, so that every character is in the embedded text face.

#include "look/Thanks.h"

namespace keld::thanks
{
namespace
{
constexpr Entry heading (const char* text) { return { Entry::heading, text, "" }; }
constexpr Entry name (const char* text) { return { Entry::name, text, "" }; }
} // namespace

const std::array<Entry, 80> entries { {
    { Entry::dedication, "Every Tower Band",
      "For the ringers who climb the stairs on cold weeknights to ring rounds and call changes, so that a "
      "whole town can hear its bells." },

    heading ("FAMILY"),
    name ("Our Parents"),
    name ("Grandparents"),
    name ("Brothers and Sisters"),
    name ("Partners Who Listened"),
    name ("Children at the Piano"),
    name ("Aunts and Uncles"),
    name ("Cousins Near and Far"),
    name ("Whoever Kept Dinner Warm"),
    name ("Neighbours Through the Wall"),
    name ("Godparents"),
    name ("Those Who Lent a Keyboard"),
    name ("The Family Choir"),
    name ("Everyone Who Asked How It Was Going"),
    name ("Family Who Sang Along"),

    heading ("FRIENDS"),
    name ("Early Testers"),
    name ("Bandmates"),
    name ("Studio Neighbours"),
    name ("Late-Night Listeners"),
    name ("Jam Partners"),
    name ("Sound Designers"),
    name ("Friends Who Sent Patches"),
    name ("The Rehearsal Room Crew"),
    name ("Fellow Tinkerers"),
    name ("Open Mic Regulars"),
    name ("Bug Reporters"),
    name ("Proofreaders"),
    name ("Duet Partners"),
    name ("Session Players"),
    name ("Friends Who Lent an Ear"),
    name ("Everyone Who Said Keep Going"),

    heading ("COMMUNITY"),
    name ("Change Ringers Everywhere"),
    name ("Tower Captains"),
    name ("Steeple Keepers"),
    name ("Handbell Ringers"),
    name ("Ringing Teachers"),
    name ("Learners on the Rope"),
    name ("Composers of Peals"),
    name ("Conductors Calling Bobs"),
    name ("Harp Circles"),
    name ("Harp Makers"),
    name ("Synthesizer Players"),
    name ("Modular Patchers"),
    name ("Keyboard Players"),
    name ("Music Teachers"),
    name ("Weavers' Guilds"),
    name ("Loom Makers"),
    name ("Open Source Developers"),
    name ("Type Designers of Open Fonts"),
    name ("Forum Helpers"),
    name ("Translators"),
    name ("Accessibility Testers"),
    name ("Library Archivists"),
    name ("Makers of Free Tools"),
    name ("Community Radio Hosts"),

    heading ("INSPIRATION"),
    name ("Fabian Stedman"),
    name ("Richard Duckworth"),
    name ("Euclid of Alexandria"),
    name ("Godfried Toussaint"),
    name ("Carol L. Krumhansl"),
    name ("Edward J. Kessler"),
    name ("Mark A. Schmuckler"),
    name ("Hand Weavers"),
    name ("Pattern Drafters"),
    name ("Bell Founders"),
    name ("Harpists Who Play by Ear"),
    name ("Church Organists"),
    name ("Carillonneurs"),
    name ("Drummers of Every Tradition"),
    name ("Makers of Early Sequencers"),
    name ("Tuners of Just Intervals"),
    name ("Street Musicians"),
    name ("Folk Song Collectors"),
    name ("Dancers Who Keep Time"),
    name ("Night Owls Who Compose"),

    { Entry::closing, "Thank you for playing", "May every touch come round." },
} };
} // namespace keld::thanks
