// Fuzzes the audio block: the input is a stream of raw MIDI bytes, parameter changes, MIDI
// settings, playhead changes, MIDI learn, message-thread ticks and blocks of any size (bypassed or
// not), run through the processor as a host or the standalone frame would. Every block must keep
// its events inside the block and in order, send only channel messages a synthesizer can read
// (unless bypassed), make no sound and read only finite parameters; after every held key is let
// go and a final panic (the bypassed block), no note may be left sounding.

#include "fuzz/FuzzProcessor.h"

#include <algorithm>
#include <vector>

namespace
{
using keld::fuzz::Bytes;
using keld::fuzz::Input;

enum Op : int
{
    opMidi = 0,       // n, position (2 bytes), then the event's bytes
    opMidi2,          // (the same; MIDI is the most common input)
    opParam,          // parameter 0..151, value byte
    opBlock,          // block length (2 bytes)
    opBypassedBlock,  // block length (2 bytes)
    opPlayhead,       // what to change, value bytes
    opSettings,       // listening channel, program change on/off
    opTick,           // the timer's message-thread work: runMidi, drainTake
    opLearn,          // the target to learn next
    opPrepare,        // sample rate choice, block size (2 bytes)
    numOps
};

constexpr double rates[] { 44100.0, 48000.0, 96000.0, 22050.0, 192000.0, 8000.0 };
constexpr int maxBlocks = 256;

struct PendingEvent
{
    std::vector<juce::uint8> bytes;
    int position;
};

float paramValue (Input& in)
{
    const int b = in.u8();
    switch (b)
    {
        case 252: return -0.25f;  // a host sending values outside 0..1
        case 253: return 1.25f;
        case 254: return 0.4999f;
        case 255: return 0.5001f;
        default:  return (float) b / 251.0f;
    }
}
} // namespace

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    std::vector<juce::MemoryBlock> seeds;

    const auto note = [] (Bytes& s, int status, int key, int velocity, int position)
    {
        s.u8 (opMidi).u8 (2).u16 (position).u8 (status).u8 (key).u8 (velocity);
    };
    const auto blocks = [] (Bytes& s, int count, int length)
    {
        for (int i = 0; i < count; ++i)
            s.u8 (opBlock).u16 (length);
    };
    const auto param = [] (Bytes& s, int index, int value) { s.u8 (opParam).u8 (index).u8 (value); };

    // Header: standalone flag, sample rate, block size.
    for (int instrument : { 0, 126, 251 })  // THE TOWER, THE HARP, TOWER INTO HARP
    {
        for (int standalone : { 0, 1 })
        {
            Bytes s;
            s.u8 (standalone).u8 (1).u16 (512);
            param (s, 82, instrument);
            s.u8 (opPlayhead).u8 (1).u8 (1);  // playing
            for (int k : { 60, 64, 67 })
                note (s, 0x90, k, 100, 10);
            blocks (s, 20, 512);
            note (s, 0x80, 64, 0, 100);
            blocks (s, 8, 333);
            seeds.push_back (s.block());
        }
    }

    {
        // Instrument changes while ringing, program change and a mapped controller.
        Bytes s;
        s.u8 (0).u8 (0).u16 (256);
        for (int k : { 48, 55, 62, 69 })
            note (s, 0x91, k, 90, 0);
        blocks (s, 10, 256);
        param (s, 82, 126);
        blocks (s, 10, 256);
        param (s, 82, 251);
        blocks (s, 10, 256);
        s.u8 (opMidi).u8 (1).u16 (5).u8 (0xc0).u8 (45);
        blocks (s, 1, 256);
        s.u8 (opTick);
        s.u8 (opLearn).u8 (9);
        s.u8 (opMidi).u8 (2).u16 (3).u8 (0xb0).u8 (7).u8 (100);
        blocks (s, 2, 256);
        s.u8 (opTick);
        s.u8 (opMidi).u8 (2).u16 (3).u8 (0xb0).u8 (7).u8 (20);
        blocks (s, 4, 256);
        s.u8 (opBypassedBlock).u16 (256);
        blocks (s, 4, 256);
        seeds.push_back (s.block());
    }

    {
        // MIDI clock, transport and odd block sizes with the harp.
        Bytes s;
        s.u8 (0).u8 (2).u16 (1024);
        param (s, 82, 126);
        s.u8 (opSettings).u8 (3).u8 (1);
        note (s, 0x92, 60, 100, 0);
        note (s, 0x92, 63, 100, 0);
        s.u8 (opMidi).u8 (0).u16 (0).u8 (0xfa);
        for (int i = 0; i < 24; ++i)
        {
            s.u8 (opMidi).u8 (0).u16 (i * 40).u8 (0xf8);
            s.u8 (opBlock).u16 (i * 37 % 1025);
        }
        s.u8 (opMidi).u8 (0).u16 (0).u8 (0xfc);
        blocks (s, 3, 1);
        seeds.push_back (s.block());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = keld::fuzz::rig();
    Input in (data, size);

    const int header = in.u8();
    rig.reset ((header & 1) != 0);
    auto& p = rig.p();
    auto& head = rig.playHead;
    head = {};
    p.setPlayHead ((header & 2) != 0 ? nullptr : &head);

    double rate = rates[in.below ((int) std::size (rates))];
    int maxBlock = 1 + in.u16() % 4096;
    p.prepareToPlay (rate, maxBlock);

    std::vector<PendingEvent> pending;
    std::array<std::array<int, 128>, 16> held {};  // note-ons the input has not ended, per key

    const auto runBlock = [&] (int numSamples, bool bypassed)
    {
        for (const auto& e : pending)
            if (numSamples > 0)
                rig.midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position % numSamples);
        pending.clear();
        rig.runBlock (numSamples, bypassed);
        if (head.playing && head.bpm > 0.0)
            head.ppq += numSamples / rate * head.bpm / 60.0;
    };

    int blocks = 0;
    while (! in.empty() && blocks < maxBlocks)
    {
        const int op = in.below (numOps);
        switch (op)
        {
            case opMidi:
            case opMidi2:
            {
                const int n = in.u8();
                const int length = n < 240 ? 1 + n % 3 : 1 + n % 16;
                PendingEvent e { {}, in.u16() };
                for (int i = 0; i < length; ++i)
                    e.bytes.push_back (in.u8());
                // Only a message the instruments can read holds or lets go of a key.
                const int kind = e.bytes[0] & 0xf0;
                if (keld::fuzz::isReadableChannelMessage (e.bytes.data(), length) && (kind == 0x90 || kind == 0x80))
                {
                    auto& count = held[(size_t) (e.bytes[0] & 0x0f)][(size_t) (e.bytes[1] & 0x7f)];
                    count = kind == 0x90 && e.bytes[2] > 0 ? count + 1 : std::max (0, count - 1);
                }
                pending.push_back (std::move (e));
                break;
            }
            case opParam:
            {
                const int index = in.below (KeldTarnProcessor::numParams);
                auto* param = index < KeldTarnProcessor::numTowerParams
                                  ? p.towerParams[(size_t) index]
                                  : p.harpParams[(size_t) (index - KeldTarnProcessor::numTowerParams)];
                param->setValueNotifyingHost (paramValue (in));
                break;
            }
            case opBlock:
            case opBypassedBlock:
            {
                runBlock (in.u16() % (maxBlock + 1), op == opBypassedBlock);
                ++blocks;
                break;
            }
            case opPlayhead:
                switch (in.below (6))
                {
                    case 0: head.present = ! head.present; break;
                    case 1: head.playing = in.flag(); break;
                    case 2: head.bpm = in.u16() / 64.0 - 50.0; break;  // -50 .. 974 BPM
                    case 3: head.numerator = in.u8() % 20 - 2; break;  // 0 and below too
                    case 4: head.denominator = 1 << in.below (6); break;
                    default: head.ppq = in.u16() / 16.0 - 100.0; break;
                }
                break;
            case opSettings:
                p.midiSettings.channel = in.below (17);
                p.midiSettings.programChange = in.flag();
                break;
            case opTick:
                p.runMidi();
                p.drainTake();
                break;
            case opLearn:
            {
                const int t = in.u8();
                p.midiMap->learnTarget = t < 160 ? t % KeldTarnProcessor::numParams
                                                 : keld::MidiMap::actionBase + t % keld::MidiMap::numActions;
                break;
            }
            case opPrepare:
                rate = rates[in.below ((int) std::size (rates))];
                maxBlock = 1 + in.u16() % 4096;
                p.prepareToPlay (rate, maxBlock);
                // What was sounding before a new preparation is the host's to end.
                rig.checker.forgetNotes();
                break;
            default:
                break;
        }
    }

    // Whatever is left, then every held key let go on a channel that is listened to, both to the
    // instruments and (in a bypassed block) to whatever a bypassed block let through to the
    // output, a few blocks for the instruments to finish, and the panic.
    runBlock (maxBlock, false);
    p.midiSettings.channel = 0;
    for (bool bypassed : { false, true })
    {
        for (int ch = 0; ch < 16; ++ch)
            for (int key = 0; key < 128; ++key)
                for (int i = 0; i < held[(size_t) ch][(size_t) key]; ++i)
                    rig.midi.addEvent (juce::MidiMessage::noteOff (ch + 1, key), 0);
        runBlock (maxBlock, bypassed);
    }
    for (int i = 0; i < 4; ++i)
        runBlock (maxBlock, false);
    runBlock (maxBlock, true);
    rig.checker.checkAllEnded();
    return 0;
}
