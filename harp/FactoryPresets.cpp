#include "harp/FactoryPresets.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace keld::rowandel
{
namespace
{
// ---------------------------------------------------------------------------------------------
// The written factory table: bank, name, text. Row i is harp preset i + 1.
//
// A text names only what differs from the table defaults:
//   m   MODE            up down ud uad du order rnd walk conv div thumb pinky chord
//   r   RATE            1/64 .. 1/2. (the RATE texts), or bar
//   o   OCTAVES         number          d   OCTAVE DIRECTION   up down both
//   g   GATE            number          sw  SWING              number
//   st  STRUM           number          vf  VELOCITY FIXED at  number
//   ch  CHANGE          keep restart beat bar
//   rub RUBBER          number          rc  RUBBER OVER        beat 2beat bar 2bar
//   rs  RATCHET SHAPE   number          rf  RATCHET FADE       number
//   key KEY             C .. B, ROOT    sc  SCALE              chord chrom minor dorian phryg
//                                                              lydian mixo locrian major harm
//                                                              mel mpent Mpent whole
//   arc bars:shape:depth   bars 1 2 4 8, shape swell rise fall breath
//   ao aoct avel agate     the arc's ORNAMENTS, OCTAVES, VELOCITY and GATE switches, 0 or 1
//   hands split:channel:octave   split lh (low / high) or il (interlock)
//   canon delay:interval[:inv]   delay 1s 2s 3s 4s 6s 8s 1b 2b bar,
//                                interval -2o -o -6 -5 -4 -3 -2 0 +2 +3 +4 +5 +6 +o +2o
//   canonvel CANON VELOCITY number
//   open source:depth      source off vel at mw
//   N O V G R C A          a lane, one character per step:
//       N  m MODE  b BASS  2 3 4 5  t TOP  R ROOT  H THIRD  F FIFTH  S SEVENTH  n NEW  = REPEAT
//       O  0, + one up, - one down, P two up, M two down
//       V G C  0..8 in eighths (V 6 as played, G 4 the GATE as set, 0 a rest; C 8 always)
//       R  1..4 hits
//       A  . none  g grace  m mordent  t trill  u turn  p passing
struct Def
{
    const char* bank;
    const char* name;
    const char* text;
};

constexpr std::array<Def, factory::numWrittenPresets> defs { {
    // CUERDAS: the thirteen walks across the strings, one mode each.
    { "CUERDAS", "Snow on Wire", "m=up r=1/16 o=2 g=0.22 V=8363 G=4424 O=000+ C=88868" },
    { "CUERDAS", "Glass Stairs", "m=ud r=1/16 o=3 g=0.2 V=456786 G=44434" },
    { "CUERDAS", "Dry Creek", "m=walk r=1/8 o=2 g=0.28 V=6475 C=8868768 G=44404" },
    { "CUERDAS", "Night Bus", "m=order r=1/8 o=1 g=0.75 sw=0.12 V=8565 O=00000-" },
    { "CUERDAS", "Hielo Negro", "m=down r=1/16T o=2 d=down g=0.3 V=7456 G=442" },
    { "CUERDAS", "Ceniza", "m=div r=1/8 o=2 g=0.95 d=both V=6474 G=8402 rub=0.3 rc=2bar O=00-" },
    { "CUERDAS", "Pulgar", "m=thumb r=1/16 o=1 g=0.4 V=85 G=64" },
    { "CUERDAS", "Last Finger", "m=pinky r=1/16 o=2 g=0.35 V=48 G=46 O=00+0" },
    { "CUERDAS", "Llovizna", "m=rnd r=1/16 o=3 g=0.15 V=4536 C=68485" },
    { "CUERDAS", "Muelle de Noche", "m=uad r=1/8T o=2 g=0.9 V=4567654 rub=-0.2 rc=bar" },
    { "CUERDAS", "Slow Ferry", "m=chord r=1/2 o=1 g=1.7 st=0.85 V=846 O=0-0+ arc=8:swell:0.6" },
    { "CUERDAS", "Madrugada", "m=du r=1/8 o=2 g=0.6 V=5453 G=6444 C=8887" },
    { "CUERDAS", "Lantern Moths", "m=conv r=1/32 o=2 g=0.25 V=5746 C=8688 O=00+" },

    // DEDOS: fingerings, the NOTE lane picking bass, inner voices and top.
    { "DEDOS", "Sala de Espera", "m=up r=1/8 o=1 g=0.5 N=bmHm V=7454 G=4442" },
    { "DEDOS", "Porche de Madera", "r=1/8 o=2 g=0.55 sw=0.25 N=b3F4b3Ft V=7464 O=-00000+ G=84444404 C=88878" },
    { "DEDOS", "Rueda de Carreta", "m=ud r=1/8T o=2 g=0.5 N=b345t543 V=856465" },
    { "DEDOS", "Escalera de Caracol", "m=up r=1/16 o=1 g=0.35 N=b2345 O=00000+++++PPPPP V=86767" },
    { "DEDOS", "Cascada Seca", "m=down r=1/32 o=3 g=0.2 V=86546454 G=4442 C=8886" },
    { "DEDOS", "Pedal de Hierro", "r=1/16 o=2 g=0.4 vf=112 N=b5b3b5bt V=8575 G=6444" },
    { "DEDOS", "Dos Velas", "m=conv r=1/8 o=2 g=0.7 N=RFRFmm V=64756 O=00+000" },
    { "DEDOS", "Recien Llegada", "m=up r=1/16 o=2 g=0.4 ch=restart N=nmmnm V=8656" },
    { "DEDOS", "Gotera", "r=1/8 o=1 g=0.15 N=t==t=b V=7546 C=86886" },
    { "DEDOS", "Puerta Entreabierta", "m=ud r=1/8. o=2 g=0.6 N=bmHmm G=44804 V=6465" },
    { "DEDOS", "Copper Rain", "m=rnd r=1/16 o=3 g=0.25 N=mmtmmbmm V=6585 C=8878" },
    { "DEDOS", "Faro", "m=uad r=1/16 o=3 g=0.3 N=tmmmmmmm V=84444444 O=+0000000" },

    // SURCOS: lanes of different lengths, so the pattern drifts against itself.
    { "SURCOS", "Cerca de Alambre", "m=up r=1/16 o=2 g=0.3 V=846 G=44404 O=000+000" },
    { "SURCOS", "Surco Largo", "m=ud r=1/8 o=2 g=0.55 V=8565 G=444448 O=00000000000+0000000000000-000000" },
    { "SURCOS", "Marea Baja", "m=du r=1/8T o=2 d=down g=0.8 V=765434 O=0000- C=8888786" },
    { "SURCOS", "Siete Contra Cinco", "m=up r=1/16 o=2 g=0.35 V=8545454 G=84444" },
    { "SURCOS", "Tren de Carga", "m=order r=1/16 o=1 g=0.4 V=8464 R=112 O=0000000-" },
    { "SURCOS", "Hilo de Cobre", "m=walk r=1/16 o=2 g=0.25 V=75856 C=8868 O=000+0-0" },
    { "SURCOS", "Antena", "m=pinky r=1/32 o=3 g=0.2 C=684862 V=645 O=0+0P000-0" },
    { "SURCOS", "Static Between Stations", "m=rnd r=1/32 o=4 g=0.1 C=2414231 R=114112 V=35473" },
    { "SURCOS", "Canal de Riego", "m=uad r=1/16 o=2 g=0.5 V=6545 G=44484 N=mmmmmmb" },
    { "SURCOS", "Compuerta", "m=conv r=1/16 o=2 g=0.6 G=02468864 V=6857 O=000-0" },
    { "SURCOS", "Long Way Home", "m=div r=1/8 o=3 g=0.7 O=0000-00000+00 V=5646546 N=mmmmmmmmmmb" },
    { "SURCOS", "Granizo", "m=rnd r=1/32 o=3 g=0.15 R=1213112 V=8575 C=88685 O=0+0-0P" },

    // ADORNOS: ornaments on the ORNAMENT lane; four of them in a scale of their own.
    { "ADORNOS", "Ventana", "m=up r=1/8 o=2 g=0.5 A=...g V=6564 G=4446" },
    { "ADORNOS", "Mordente de Plata", "m=ud r=1/8 o=2 g=0.45 A=m...m.. V=8565 O=0+" },
    { "ADORNOS", "Trino Lejano", "m=uad r=1/4 o=1 g=0.9 A=t..t... V=4534" },
    { "ADORNOS", "Vuelta al Patio", "m=conv r=1/8 o=2 g=0.6 A=u... V=7566 O=00+0" },
    { "ADORNOS", "Paso Entre Piedras", "m=walk r=1/8 o=2 g=0.5 sc=dorian A=p.p.. V=6575" },
    { "ADORNOS", "Hojas de Cal", "m=thumb r=1/8T o=1 g=0.6 A=g.m. sc=phryg V=8565 G=4480" },
    { "ADORNOS", "Sereno", "m=down r=1/4 o=2 g=1.1 A=g..g.. V=6454 C=8887" },
    { "ADORNOS", "Polvo de Vidrio", "m=rnd r=1/16 o=3 g=0.2 A=.t..g. V=5746 C=8868" },
    { "ADORNOS", "Salt Road", "m=du r=1/8 o=2 g=0.55 sc=harm A=.m.p V=7465" },
    { "ADORNOS", "Cuerda Floja", "m=pinky r=1/16 o=2 g=0.4 A=..u...m. V=6576" },
    { "ADORNOS", "Rezo Bajo", "m=order r=1/4 o=1 d=down g=1 sc=minor A=g.p. V=5464 O=-0" },
    { "ADORNOS", "Kiln", "m=div r=1/8T o=2 g=0.5 A=t.g.m. V=8676" },

    // TIEMPO: time that bends: rubber time, swing, shaped and fading ratchets.
    { "TIEMPO", "Ball on Concrete", "m=div r=1/4 o=1 g=0.3 R=4342 rs=0.7 rf=0.6 V=8675" },
    { "TIEMPO", "Fierro Cansado", "m=down r=1/8 o=1 g=0.85 rub=-0.55 rc=bar V=8564 O=0-" },
    { "TIEMPO", "Prisa", "m=ud r=1/16 o=2 g=0.3 rub=0.6 rc=beat V=5678" },
    { "TIEMPO", "Columpio", "m=uad r=1/8 o=2 g=0.55 sw=0.45 V=8475 O=000+" },
    { "TIEMPO", "Lamina", "m=up r=1/8 o=1 g=0.5 R=1213 rs=0.8 rf=0.4 O=00+P" },
    { "TIEMPO", "Moto en la Lluvia", "m=walk r=1/16 o=2 g=0.25 R=1121 rs=-0.4 rf=0.3 rub=0.3 rc=2beat C=8886" },
    { "TIEMPO", "Slow Clock", "m=pinky r=1/4 o=1 g=0.25 vf=90 sw=0.15 rub=-0.3 rc=2bar V=8464" },
    { "TIEMPO", "Last Train Out", "m=du r=1/8 o=2 g=0.4 rub=0.8 rc=2bar V=6578 O=000-" },
    { "TIEMPO", "Cinta Vieja", "m=order r=1/8 o=2 g=0.7 rub=-0.25 rc=beat sw=0.1 V=5654 C=8887" },
    { "TIEMPO", "Respiro Corto", "m=conv r=1/8 o=2 g=0.4 R=2131 rs=-0.6 rf=0.7 V=7565" },
    { "TIEMPO", "Telegrama", "m=thumb r=1/8 o=1 g=0.35 vf=100 R=3121 rs=0.2 rf=0 G=22822" },
    { "TIEMPO", "Night Shift", "m=ud r=1/16 o=2 g=0.4 sw=0.6 V=7485 G=4464" },

    // ARCO: the arc lifts and lowers octaves, velocity, gate and ornaments over bars.
    { "ARCO", "Primera Luz", "m=up r=1/16 o=2 g=0.3 arc=8:rise:0.8 V=5565" },
    { "ARCO", "Ola de Frio", "m=ud r=1/16 o=2 g=0.35 arc=8:swell:0.9 ao=1" },
    { "ARCO", "Rising Water", "m=uad r=1/16 o=2 g=0.35 arc=4:rise:1 C=8878" },
    { "ARCO", "Last Light", "m=down r=1/8 o=2 g=0.6 arc=8:fall:0.8 ao=1 V=6546" },
    { "ARCO", "Pulmon", "m=du r=1/8 o=2 g=0.5 arc=2:breath:0.8 aoct=0 V=7465" },
    { "ARCO", "Cerro Arriba", "m=thumb r=1/8T o=1 g=0.45 arc=4:rise:1 O=000+" },
    { "ARCO", "Neblina", "m=rnd r=1/16 o=2 g=0.25 arc=4:swell:0.7 aoct=0 C=8868 O=00+0- R=1113" },
    { "ARCO", "Marea", "m=div r=1/8 o=2 g=0.55 arc=8:swell:0.8 ao=1 G=4644" },
    { "ARCO", "Lamp Flicker", "m=walk r=1/32 o=2 g=0.2 arc=1:breath:0.6 aoct=0 C=8868" },
    { "ARCO", "Vigilia", "m=order r=1/4 o=1 g=1.2 arc=8:breath:0.5 aoct=0 V=5464" },
    { "ARCO", "Tide Table", "m=conv r=1/16T o=2 g=0.3 arc=2:swell:0.9 ao=1 O=00-0" },
    { "ARCO", "Brasas", "m=pinky r=1/8 o=2 d=down g=0.4 arc=2:fall:0.7 ao=1 V=7564 C=8878" },

    // DOS MANOS: two hands on two channels, split low and high or interlocked.
    { "DOS MANOS", "Two Hands at Dawn", "m=uad r=1/16 o=2 g=0.45 hands=lh:2:0 V=5675 C=8887" },
    { "DOS MANOS", "Mano Izquierda", "m=up r=1/8 o=2 g=0.5 hands=lh:2:-1 V=846 G=4480" },
    { "DOS MANOS", "Trenza", "m=ud r=1/16 o=2 g=0.4 hands=il:2:0 V=7575" },
    { "DOS MANOS", "Bajo y Campana", "m=thumb r=1/8 o=3 g=0.7 hands=lh:2:-2 V=8464 O=00+0" },
    { "DOS MANOS", "Two Rooms", "m=order r=1/8 o=2 g=0.5 hands=il:3:-1 V=7546" },
    { "DOS MANOS", "Hermanos", "m=conv r=1/16T o=2 g=0.35 hands=il:2:0 V=6776" },
    { "DOS MANOS", "Cruce de Vias", "m=pinky r=1/16 o=2 g=0.3 hands=lh:2:-1 R=1112 V=8565" },
    { "DOS MANOS", "Hand Over Hand", "m=up r=1/16 o=3 g=0.35 hands=il:2:1 O=0000+" },
    { "DOS MANOS", "Duelo Lento", "m=du r=1/4 o=2 g=1 hands=il:2:-1 V=7464 rub=-0.2 rc=bar" },
    { "DOS MANOS", "Interurbano", "m=walk r=1/8 o=2 g=0.45 hands=lh:3:0 sw=0.2 V=7565 C=8886" },
    { "DOS MANOS", "Pared Delgada", "m=rnd r=1/16 o=2 g=0.3 hands=il:2:-1 V=4635 C=8868" },
    { "DOS MANOS", "Dawn Freight", "m=down r=1/8 o=1 g=0.7 hands=lh:2:-2 R=1113 V=8474 arc=8:rise:0.6" },

    // CANON: the line answered later, moved in the key or mirrored.
    { "CANON", "Ronda de Invierno", "m=up r=1/8 o=2 g=0.5 canon=bar:+o V=6564" },
    { "CANON", "Espejo de Agua", "m=up r=1/16 o=2 g=0.35 canon=2s:0:inv R=11121 G=8440482" },
    { "CANON", "Sombra", "m=ud r=1/16 o=2 g=0.3 canon=1s:-o canonvel=0.5 G=84404 R=11121 rub=0.4 rc=bar" },
    { "CANON", "Eco de Patio", "m=uad r=1/16 o=2 g=0.3 canon=3s:0 canonvel=0.45" },
    { "CANON", "Cuarta Lejana", "m=du r=1/8 o=2 g=0.5 canon=1b:+4 canonvel=0.4" },
    { "CANON", "Glass Round", "m=conv r=1/16T o=3 g=0.25 canon=4s:+o canonvel=0.6" },
    { "CANON", "Nieve Tardia", "m=down r=1/8 o=2 g=0.4 canon=2b:+2 canonvel=0.35 C=8868" },
    { "CANON", "Rio al Reves", "m=div r=1/16 o=2 g=0.35 canon=6s:-o:inv V=6575" },
    { "CANON", "Second Shift", "m=order r=1/16 o=2 g=0.4 canon=8s:-3 canonvel=0.6 sw=0.2" },
    { "CANON", "Cuerda y Sombra", "m=thumb r=1/8 o=2 g=0.6 canon=1s:-2o canonvel=0.5" },
    { "CANON", "Hall of Doors", "m=walk r=1/8T o=2 g=0.45 canon=1b:+3 canonvel=0.55 G=4484" },
    { "CANON", "Vias Paralelas", "m=down r=1/16 o=2 g=0.3 canon=8s:+2 hands=il:2:0 G=44440" },

    // PULSO: the hand's pressure opens the pattern: velocity, aftertouch or the mod wheel.
    { "PULSO", "Mano Pesada", "m=up r=1/16 o=1 g=0.45 open=vel:1 V=8565" },
    { "PULSO", "Presion de Fondo", "m=ud r=1/8 o=2 g=0.6 open=at:0.7 V=6575" },
    { "PULSO", "Rueda de Mano", "m=uad r=1/16 o=1 g=0.35 open=mw:0.8 V=7565" },
    { "PULSO", "Golpe Suave", "m=order r=1/8 o=2 g=0.7 open=vel:0.45 V=5464" },
    { "PULSO", "Breathing Glass", "m=conv r=1/16T o=2 g=0.3 open=at:0.6 G=4464" },
    { "PULSO", "Cuerda Tensa", "m=pinky r=1/32 o=1 g=0.25 open=mw:1" },
    { "PULSO", "Tormenta en Mano", "m=rnd r=1/16 o=2 g=0.3 open=vel:1 R=1121 C=8878" },
    { "PULSO", "Volante", "m=walk r=1/8 o=2 g=0.5 open=mw:0.6 V=7565" },
    { "PULSO", "Pressure Front", "m=du r=1/16 o=2 g=0.4 open=at:1 O=000-" },
    { "PULSO", "Wind on the Mast", "m=div r=1/8T o=2 g=0.55 open=mw:0.9 C=8868" },
    { "PULSO", "Under the Ice", "m=down r=1/16 o=1 g=0.4 open=vel:0.8 d=down O=-0" },
    { "PULSO", "Sodium Light", "m=chord r=1/4 o=1 g=0.9 st=0.4 open=at:0.5 V=8565" },
} };

// ---------------------------------------------------------------------------------------------
// The reader.

/** How a token took effect. */
enum class Outcome
{
    exact,     // applied as written
    adjusted,  // applied, but a number was read from a prefix or limited to its range
    partial,   // applied only in part (a lane text that broke off, "vf" with a bad number)
    ignored    // changed nothing
};

Outcome worse (Outcome a, Outcome b) noexcept { return std::max (a, b); }

/** The entry of `list` that `text` selects: the entry equal to it, else the first entry equal
    to it ignoring case; -1 when none. */
int indexOf (const juce::StringArray& list, const juce::String& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return i;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].equalsIgnoreCase (text))
            return i;
    return -1;
}

/** The ':'-separated sub-fields of a value; an empty value has none. */
juce::StringArray subFields (const juce::String& value)
{
    juce::StringArray fields;
    if (value.isEmpty())
        return fields;

    int start = 0;
    for (;;)
    {
        const int colon = value.indexOfChar (start, ':');
        if (colon < 0)
        {
            fields.add (value.substring (start));
            return fields;
        }
        fields.add (value.substring (start, colon));
        start = colon + 1;
    }
}

struct Number
{
    float value = 0.0f;
    Outcome outcome = Outcome::exact;
};

/** A number value: only the characters "-0123456789." (an empty value qualifies), read as a
    decimal number from its start (sign, digits, point, digits; nothing read gives 0) and limited
    to lo..hi. Nothing when the value holds any other character. */
std::optional<Number> readNumber (const juce::String& value, float lo, float hi)
{
    if (! value.containsOnly ("-0123456789."))
        return std::nullopt;

    const std::string s = value.toStdString();
    size_t end = 0;
    if (end < s.size() && s[end] == '-')
        ++end;
    bool anyDigit = false;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9')
    {
        ++end;
        anyDigit = true;
    }
    if (end < s.size() && s[end] == '.')
    {
        ++end;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
        {
            ++end;
            anyDigit = true;
        }
    }

    Number n;
    if (anyDigit)
    {
        // A leading zero lets from_chars take ".5" and "-.5" as well.
        const size_t digitsStart = s[0] == '-' ? 1 : 0;
        std::string prefix (digitsStart == 1 ? "-0" : "0");
        prefix.append (s, digitsStart, end - digitsStart);
        float v = 0.0f;
        const auto result = std::from_chars (prefix.data(), prefix.data() + prefix.size(), v);
        if (result.ec == std::errc::result_out_of_range)
        {
            // Too large for a float (a whole part other than zeros), or too small (only zeros
            // before the point): limited below like any other number.
            const auto point = std::min (prefix.find ('.'), prefix.size());
            const bool large = prefix.find_first_of ("123456789") < point;
            v = ! large ? 0.0f : (s[0] == '-' ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max());
        }
        else if (result.ec != std::errc())
        {
            v = 0.0f;
        }
        n.value = v;
    }
    if (! anyDigit || end != s.size())
        n.outcome = Outcome::adjusted;

    if (n.value < lo || n.value > hi)
    {
        n.value = std::clamp (n.value, lo, hi);
        n.outcome = Outcome::adjusted;
    }
    n.value = n.value == 0.0f ? 0.0f : n.value;  // no negative zero
    return n;
}

struct Whole
{
    int value = 0;
    Outcome outcome = Outcome::exact;
};

/** A whole number read from the value's start (sign and digits; nothing read gives 0), limited
    to lo..hi. Never fails. */
Whole readWhole (const juce::String& value, int lo, int hi)
{
    const std::string s = value.toStdString();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';

    long long v = 0;
    bool anyDigit = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    {
        v = std::min (v * 10 + (s[i] - '0'), 1000000000LL);
        anyDigit = true;
        ++i;
    }
    if (negative)
        v = -v;

    Whole w;
    w.value = (int) std::clamp (v, (long long) lo, (long long) hi);
    if (! anyDigit || i != s.size() || w.value != v)
        w.outcome = Outcome::adjusted;
    return w;
}

/** The value of one lane character, or nothing when the character is not of the lane's set. */
std::optional<float> laneStepValue (int lane, juce::juce_wchar c)
{
    const auto position = [c] (const char* set) -> int
    {
        for (int i = 0; set[i] != 0; ++i)
            if ((juce::juce_wchar) (unsigned char) set[i] == c)
                return i;
        return -1;
    };

    switch (lane)
    {
        case laneNote:
            if (const int i = position ("mb2345tRHFSn="); i >= 0)
                return (float) i;
            return std::nullopt;
        case laneOctave:
            switch (c)
            {
                case '+': return 1.0f;
                case '-': return -1.0f;
                case '0': return 0.0f;
                case 'M': return -2.0f;
                case 'P': return 2.0f;
                default:  return std::nullopt;
            }
        case laneVelocity:
        case laneGate:
        case laneChance:
            if (c >= '0' && c <= '8')
                return (float) (c - '0') / 8.0f;
            return std::nullopt;
        case laneRatchet:
            if (c >= '1' && c <= '4')
                return (float) (c - '0');
            return std::nullopt;
        case laneOrnament:
            if (const int i = position (".gmtup"); i >= 0)
                return (float) i;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

/** Reads one lane's step text, one character per step from step 0. An empty text or one of more
    than 32 characters changes nothing. Reading stops at the first character not of the lane's
    set, keeping the steps before it. When every character was read the lane's LENGTH becomes
    their count and the lane's switch and LANES go on. True when the whole text was read. */
bool laneFromText (int lane, const juce::String& text, Material& lanes, Values& values)
{
    const int count = text.length();  // characters, not bytes
    if (count == 0 || count > stepsPerLane)
        return false;

    auto p = text.getCharPointer();
    for (int step = 0; step < count; ++step)
    {
        const auto v = laneStepValue (lane, p.getAndAdvance());
        if (! v)
            return false;
        lanes.at (lane, step) = *v;
    }

    values[(size_t) laneLengthRow (lane)] = (float) count;
    values[(size_t) laneOnRow (lane)] = 1.0f;
    values[rowLanesOn] = 1.0f;
    return true;
}

/** The word lists of the list-valued keys and sub-fields, each in the order of its row's
    choices. */
enum class Words
{
    modes,
    octaveDirections,
    changes,
    rubberCycles,
    keys,
    scales,
    arcBars,
    arcShapes,
    splits,
    canonDelays,
    canonIntervals,
    openSources
};

const juce::StringArray& words (Words which)
{
    static const std::array<juce::StringArray, 12> lists {
        juce::StringArray { "up", "down", "ud", "uad", "du", "order", "rnd", "walk", "conv", "div", "thumb", "pinky", "chord" },
        juce::StringArray { "up", "down", "both" },
        juce::StringArray { "keep", "restart", "beat", "bar" },
        juce::StringArray { "beat", "2beat", "bar", "2bar" },
        juce::StringArray { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "ROOT" },
        juce::StringArray { "chord", "chrom", "minor", "dorian", "phryg", "lydian", "mixo", "locrian", "major", "harm",
                            "mel", "mpent", "Mpent", "whole" },
        juce::StringArray { "1", "2", "4", "8" },
        juce::StringArray { "swell", "rise", "fall", "breath" },
        juce::StringArray { "lh", "il" },
        juce::StringArray { "1s", "2s", "3s", "4s", "6s", "8s", "1b", "2b", "bar" },
        juce::StringArray { "-2o", "-o", "-6", "-5", "-4", "-3", "-2", "0", "+2", "+3", "+4", "+5", "+6", "+o", "+2o" },
        juce::StringArray { "off", "vel", "at", "mw" },
    };
    return lists[(size_t) which];
}

/** A key that sets one row: to the index of its value in a word list, to its value as a number
    held to the row's range, or on for any whole number but 0 (a flag). */
struct SimpleKey
{
    enum Form
    {
        listed,
        number,
        flag
    };

    const char* key;
    Form form;
    int row;
    Words list;
};

constexpr SimpleKey simpleKeys[] {
    { "m", SimpleKey::listed, rowMode, Words::modes },
    { "d", SimpleKey::listed, rowOctDir, Words::octaveDirections },
    { "ch", SimpleKey::listed, rowChange, Words::changes },
    { "rc", SimpleKey::listed, rowRubberCycle, Words::rubberCycles },
    { "key", SimpleKey::listed, rowKey, Words::keys },
    { "sc", SimpleKey::listed, rowScale, Words::scales },
    { "o", SimpleKey::number, rowOctaves, {} },
    { "g", SimpleKey::number, rowGate, {} },
    { "sw", SimpleKey::number, rowSwing, {} },
    { "st", SimpleKey::number, rowStrum, {} },
    { "rub", SimpleKey::number, rowRubber, {} },
    { "rs", SimpleKey::number, rowRatchetShape, {} },
    { "rf", SimpleKey::number, rowRatchetFade, {} },
    { "canonvel", SimpleKey::number, rowCanonVelocity, {} },
    { "ao", SimpleKey::flag, rowArcOrnaments, {} },
    { "aoct", SimpleKey::flag, rowArcOctaves, {} },
    { "avel", SimpleKey::flag, rowArcVelocity, {} },
    { "agate", SimpleKey::flag, rowArcGate, {} },
};

Outcome applyNumber (int row, const juce::String& value, Values& values)
{
    const auto& spec = getParamSpec (row);
    const auto n = readNumber (value, spec.min, spec.max);
    if (! n)
        return Outcome::ignored;
    values[(size_t) row] = n->value;
    return n->outcome;
}

Outcome applySimple (const SimpleKey& key, const juce::String& value, Values& values)
{
    switch (key.form)
    {
        case SimpleKey::listed:
        {
            const int i = indexOf (words (key.list), value);
            if (i < 0)
                return Outcome::ignored;
            values[(size_t) key.row] = (float) i;
            return Outcome::exact;
        }

        case SimpleKey::number:
            return applyNumber (key.row, value, values);

        case SimpleKey::flag:
        default:
        {
            const auto w = readWhole (value, -1000000000, 1000000000);
            values[(size_t) key.row] = w.value != 0 ? 1.0f : 0.0f;
            return w.outcome;
        }
    }
}

/** "r": a RATE choice by its text, or "bar". */
Outcome applyRate (const juce::String& value, Values& values)
{
    if (value == "bar")
    {
        values[rowRate] = 16.0f;
        return Outcome::exact;
    }
    const int i = indexOf (getParamSpec (rowRate).choices, value);
    if (i < 0)
        return Outcome::ignored;
    values[rowRate] = (float) i;
    return Outcome::exact;
}

/** "arc": bars, shape and depth; ARC goes on. */
Outcome applyArc (const juce::String& value, Values& values)
{
    const auto f = subFields (value);
    if (f.size() != 3)
        return Outcome::ignored;
    const int bars = indexOf (words (Words::arcBars), f[0]);
    const int shape = indexOf (words (Words::arcShapes), f[1]);
    const auto depth = readNumber (f[2], 0.0f, 1.0f);
    if (bars < 0 || shape < 0 || ! depth)
        return Outcome::ignored;
    values[rowArcOn] = 1.0f;
    values[rowArcBars] = (float) bars;
    values[rowArcShape] = (float) shape;
    values[rowArcDepth] = depth->value;
    return depth->outcome;
}

/** "hands": split, left channel and left octave; TWO HANDS goes on. */
Outcome applyHands (const juce::String& value, Values& values)
{
    const auto f = subFields (value);
    if (f.size() != 3)
        return Outcome::ignored;
    const int split = indexOf (words (Words::splits), f[0]);
    if (split < 0)
        return Outcome::ignored;
    const auto channel = readWhole (f[1], 1, 16);
    const auto octave = readWhole (f[2], -2, 2);
    values[rowHandsOn] = 1.0f;
    values[rowHandsSplit] = (float) split;
    values[rowLeftChannel] = (float) channel.value;
    values[rowLeftOctave] = (float) octave.value;
    return worse (channel.outcome, octave.outcome);
}

/** "canon": delay, interval and, when a third field "inv" follows, inverted; CANON goes on. */
Outcome applyCanon (const juce::String& value, Values& values)
{
    const auto f = subFields (value);
    if (f.size() != 2 && f.size() != 3)
        return Outcome::ignored;
    const bool invert = f.size() == 3;
    if (invert && f[2] != "inv")
        return Outcome::ignored;
    const int delay = indexOf (words (Words::canonDelays), f[0]);
    const int interval = indexOf (words (Words::canonIntervals), f[1]);
    if (delay < 0 || interval < 0)
        return Outcome::ignored;
    values[rowCanonOn] = 1.0f;
    values[rowCanonDelay] = (float) delay;
    values[rowCanonInterval] = (float) interval;
    values[rowCanonInvert] = invert ? 1.0f : 0.0f;
    return Outcome::exact;
}

/** "open": source and depth. */
Outcome applyOpen (const juce::String& value, Values& values)
{
    const auto f = subFields (value);
    if (f.size() != 2)
        return Outcome::ignored;
    const int source = indexOf (words (Words::openSources), f[0]);
    const auto depth = readNumber (f[1], 0.0f, 1.0f);
    if (source < 0 || ! depth)
        return Outcome::ignored;
    values[rowOpenSource] = (float) source;
    values[rowOpenDepth] = depth->value;
    return depth->outcome;
}

/** Applies one token. */
Outcome applyToken (const juce::String& key, const juce::String& value, Values& values, Material& lanes)
{
    for (const auto& simple : simpleKeys)
        if (key == simple.key)
            return applySimple (simple, value, values);

    if (key == "r")
        return applyRate (value, values);

    if (key == "vf")
    {
        values[rowVelMode] = 1.0f;  // FIXED, whatever follows
        const auto result = applyNumber (rowVelocity, value, values);
        return result == Outcome::ignored ? Outcome::partial : result;
    }

    if (key == "arc")   return applyArc (value, values);
    if (key == "hands") return applyHands (value, values);
    if (key == "canon") return applyCanon (value, values);
    if (key == "open")  return applyOpen (value, values);

    static const juce::String laneKeys ("NOVGRCA");
    if (key.length() == 1)
        if (const int lane = laneKeys.indexOfChar (key[0]); lane >= 0)
        {
            if (laneFromText (lane, value, lanes, values))
                return Outcome::exact;
            // A text that broke off has kept the steps before the break.
            return Outcome::partial;
        }

    return Outcome::ignored;
}

std::vector<Preset> buildList()
{
    std::vector<Preset> list;
    list.reserve ((size_t) factory::numWrittenPresets + 1);

    Preset init;
    init.name = "INIT";
    init.values = defaultValues();
    list.push_back (init);

    for (const auto& def : defs)
    {
        Preset p;
        p.name = def.name;
        p.bank = def.bank;
        p.values = defaultValues();
        factory::readNotation (def.text, p.values, p.lanes);
        list.push_back (std::move (p));
    }
    return list;
}
} // namespace

const std::vector<Preset>& getFactoryPresets()
{
    static const std::vector<Preset> list = buildList();
    return list;
}

namespace factory
{
juce::StringArray readNotation (const juce::String& text, Values& values, Material& lanes)
{
    juce::StringArray unread;

    // Read from a copy made of the text's characters: text holding a malformed UTF-8 sequence
    // (an over-long one the framework lets in) would otherwise be cut into tokens whose bytes
    // outnumber the characters they hold, and the framework overruns its copies of them.
    const juce::String characters (text.toUTF32());
    auto p = characters.getCharPointer();
    while (! p.isEmpty())
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        const auto start = p;
        while (! p.isEmpty() && *p != ' ')
            ++p;
        const juce::String token (start, p);

        const int equals = token.indexOfChar ('=');
        const auto key = equals < 0 ? token : token.substring (0, equals);
        const auto value = equals < 0 ? juce::String() : token.substring (equals + 1);

        if (applyToken (key, value, values, lanes) != Outcome::exact)
            unread.add (token);
    }
    return unread;
}

juce::String presetText (int index)
{
    if (index < 1 || index > numWrittenPresets)
        return {};
    return defs[(size_t) (index - 1)].text;
}

juce::StringArray unreadTokens (int index)
{
    if (index < 1 || index > numWrittenPresets)
        return {};
    Values values = defaultValues();
    Material lanes;
    return readNotation (presetText (index), values, lanes);
}
} // namespace factory
} // namespace keld::rowandel
