/*
 * Builds the fixed list of factory presets in one pass. Each entry pairs a display name and a
 * category with the parameter settings it names, written as (parameter ID, plain value) pairs in
 * list order. A preset lists only the parameters it sets, so "Init" carries none of its own. Once
 * all entries are added, a final loop appends a Bloom engine setting of 0 to every preset, so that
 * setting always comes last in each list.
 */
#include "editor/FactoryPresets.h"

#include "shell/ParameterIds.h"

#include <initializer_list>

std::vector<FactoryPreset> buildFactoryPresets()
{
    namespace id = ParamIds;

    std::vector<FactoryPreset> presets;
    // The reserve matches the 31 add calls below. Adding presets beyond it only costs a
    // reallocation; nothing else here depends on the number.
    presets.reserve (31);

    // Captures the vector by reference so each call appends in call order, which is also the order
    // of the returned list. The braced values become the preset's value list in the order written,
    // duplicates included.
    const auto add = [&presets] (const char* name, const char* category,
                                 std::initializer_list<PresetParamValue> values)
    {
        presets.push_back ({ name, category, values });
    };

    // Bloom mode: 0 Off, 1 Air, 2 Body.
    add ("Init", "Basic", {});
    // Values are in each parameter's own units rather than normalised, e.g. mfFreq 3000 and
    // compRelease 180. Switches such as eqOn, compOn and hfFreqHi take 0 or 1. Mixing 1.5f with
    // whole numbers in these braced lists compiles only because the value is held as a
    // floating-point type; a float narrowing to int would be rejected in list-initialisation.
    add ("Transformer Glue", "Basic", { { id::bloomMode, 2 }, { id::bloomAmount, 25 }, { id::compOn, 1 }, { id::compThresh, -12 }, { id::compMakeup, 2 } });
    add ("Lead Vocal", "Vocals", { { id::hpfFreq, 90 }, { id::eqOn, 1 }, { id::mfFreq, 3000 }, { id::mfGain, 2 }, { id::hfFreqHi, 1 }, { id::hfGain, 3 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 180 }, { id::compMakeup, 3 }, { id::bloomMode, 1 }, { id::bloomAmount, 35 } });
    add ("Vocal Sparkle", "Vocals", { { id::hpfFreq, 100 }, { id::eqOn, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 4 }, { id::mfFreq, 5000 }, { id::mfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -12 }, { id::compRelease, 150 }, { id::compMakeup, 2 }, { id::bloomMode, 1 }, { id::bloomAmount, 45 } });
    add ("Male Vocal Body", "Vocals", { { id::hpfFreq, 80 }, { id::eqOn, 1 }, { id::lfGain, 2 }, { id::mfFreq, 2500 }, { id::mfGain, 1.5f }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 200 }, { id::compMakeup, 3 }, { id::bloomMode, 2 }, { id::bloomAmount, 30 } });
    add ("Rap Vocal", "Vocals", { { id::hpfFreq, 95 }, { id::eqOn, 1 }, { id::mfFreq, 3500 }, { id::mfGain, 2 }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -16 }, { id::compRelease, 120 }, { id::compMakeup, 4 }, { id::compPreEq, 1 }, { id::bloomMode, 1 }, { id::bloomAmount, 35 } });
    add ("Kick", "Drums", { { id::hpfFreq, 35 }, { id::eqOn, 1 }, { id::lfGain, 3 }, { id::mfFreq, 4000 }, { id::mfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 120 }, { id::compMakeup, 3 }, { id::bloomMode, 2 }, { id::bloomAmount, 40 } });
    // Writes hfFreqHi 0 explicitly, where most presets with an HF boost set it to 1.
    add ("Snare", "Drums", { { id::hpfFreq, 90 }, { id::eqOn, 1 }, { id::mfFreq, 4000 }, { id::mfGain, 2 }, { id::hfFreqHi, 0 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 150 }, { id::compMakeup, 3 }, { id::bloomMode, 1 }, { id::bloomAmount, 40 } });
    add ("Overheads", "Drums", { { id::hpfFreq, 200 }, { id::eqOn, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 3 }, { id::compOn, 1 }, { id::compThresh, -10 }, { id::compRelease, 250 }, { id::compMakeup, 1 }, { id::bloomMode, 1 }, { id::bloomAmount, 30 } });
    add ("Drum Bus", "Drums", { { id::eqOn, 1 }, { id::lfGain, 1.5f }, { id::hfFreqHi, 1 }, { id::hfGain, 1.5f }, { id::compOn, 1 }, { id::compThresh, -12 }, { id::compRelease, 200 }, { id::compMakeup, 2 }, { id::bloomMode, 2 }, { id::bloomAmount, 30 } });
    add ("Bass DI", "Bass", { { id::hpfFreq, 40 }, { id::eqOn, 1 }, { id::lfGain, 3 }, { id::mfFreq, 800 }, { id::mfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 120 }, { id::compMakeup, 4 }, { id::bloomMode, 2 }, { id::bloomAmount, 40 } });
    add ("Bass Amp", "Bass", { { id::hpfFreq, 45 }, { id::eqOn, 1 }, { id::lfFreqHi, 1 }, { id::lfGain, 2 }, { id::mfFreq, 1500 }, { id::mfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 150 }, { id::compMakeup, 3 }, { id::bloomMode, 2 }, { id::bloomAmount, 35 } });
    add ("Electric Guitar", "Guitar", { { id::hpfFreq, 100 }, { id::eqOn, 1 }, { id::mfFreq, 2500 }, { id::mfGain, 2 }, { id::hfFreqHi, 0 }, { id::hfGain, 1 }, { id::compOn, 1 }, { id::compThresh, -12 }, { id::compRelease, 150 }, { id::compMakeup, 2 }, { id::bloomMode, 1 }, { id::bloomAmount, 30 } });
    add ("Acoustic Guitar", "Guitar", { { id::hpfFreq, 80 }, { id::eqOn, 1 }, { id::mfFreq, 400 }, { id::mfGain, -2 }, { id::hfFreqHi, 1 }, { id::hfGain, 3 }, { id::compOn, 1 }, { id::compThresh, -14 }, { id::compRelease, 200 }, { id::compMakeup, 3 }, { id::bloomMode, 1 }, { id::bloomAmount, 40 } });
    add ("Grand Piano", "Keys", { { id::hpfFreq, 40 }, { id::eqOn, 1 }, { id::mfFreq, 300 }, { id::mfGain, -2 }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -12 }, { id::compRelease, 250 }, { id::compMakeup, 2 }, { id::bloomMode, 1 }, { id::bloomAmount, 25 } });
    add ("Synth", "Keys", { { id::hpfFreq, 70 }, { id::eqOn, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::bloomMode, 2 }, { id::bloomAmount, 30 } });
    add ("Mix Bus", "Bus", { { id::eqOn, 1 }, { id::lfGain, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 1 }, { id::compOn, 1 }, { id::compThresh, -12 }, { id::compRelease, 300 }, { id::compMakeup, 2 }, { id::bloomMode, 2 }, { id::bloomAmount, 20 } });
    add ("Master Sheen", "Bus", { { id::eqOn, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 1.5f }, { id::bloomMode, 1 }, { id::bloomAmount, 20 } });
    // Sets only bloomMode 0 (Off), so once the engine entry is appended it holds exactly two
    // settings.
    add ("Clean Pre", "Utility", { { id::bloomMode, 0 } });
    add ("Heavy Iron", "Utility", { { id::bloomMode, 2 }, { id::bloomAmount, 80 } });
    add ("Air Lift", "Utility", { { id::eqOn, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 3 }, { id::bloomMode, 1 }, { id::bloomAmount, 50 } });
    // From here on the list no longer keeps categories together: Backing Vocals and Spoken Word
    // return to Vocals after the Utility entries, and Drums, Bass, Keys and Bus reappear below.
    add ("Backing Vocals", "Vocals", { { id::hpfFreq, 120 }, { id::eqOn, 1 }, { id::mfFreq, 4000 }, { id::mfGain, -1.5f }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -18 }, { id::compRelease, 220 }, { id::compMakeup, 4 }, { id::bloomMode, 1 }, { id::bloomAmount, 30 }, { id::stWidth, 130 } });
    add ("Spoken Word", "Vocals", { { id::hpfFreq, 100 }, { id::eqOn, 1 }, { id::mfFreq, 2200 }, { id::mfGain, 1.5f }, { id::compOn, 1 }, { id::compThresh, -20 }, { id::compRelease, 250 }, { id::compMakeup, 5 }, { id::compScHpf, 120 }, { id::bloomMode, 0 } });
    add ("Room Mics", "Drums", { { id::hpfFreq, 120 }, { id::eqOn, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -24 }, { id::compRelease, 300 }, { id::compMakeup, 8 }, { id::bloomMode, 2 }, { id::bloomAmount, 55 }, { id::stWidth, 140 } });
    add ("Toms", "Drums", { { id::hpfFreq, 60 }, { id::eqOn, 1 }, { id::lfGain, 2 }, { id::mfFreq, 600 }, { id::mfGain, -2 }, { id::compOn, 1 }, { id::compThresh, -16 }, { id::compRelease, 140 }, { id::compMakeup, 3 }, { id::bloomMode, 2 }, { id::bloomAmount, 35 } });
    add ("Sub Bass", "Bass", { { id::eqOn, 1 }, { id::lfGain, 3 }, { id::mfFreq, 800 }, { id::mfGain, -2 }, { id::compOn, 1 }, { id::compThresh, -18 }, { id::compRelease, 200 }, { id::compMakeup, 4 }, { id::compScHpf, 30 }, { id::bloomMode, 2 }, { id::bloomAmount, 25 }, { id::monoMakerHz, 120 } });
    add ("Strings", "Keys", { { id::hpfFreq, 70 }, { id::eqOn, 1 }, { id::mfFreq, 1200 }, { id::mfGain, -1.5f }, { id::hfFreqHi, 1 }, { id::hfGain, 2 }, { id::compOn, 1 }, { id::compThresh, -20 }, { id::compRelease, 300 }, { id::compMakeup, 3 }, { id::bloomMode, 1 }, { id::bloomAmount, 40 }, { id::stWidth, 120 } });
    add ("Brass", "Keys", { { id::hpfFreq, 80 }, { id::eqOn, 1 }, { id::mfFreq, 3000 }, { id::mfGain, -2 }, { id::lfGain, 1.5f }, { id::compOn, 1 }, { id::compThresh, -16 }, { id::compRelease, 160 }, { id::compMakeup, 3 }, { id::bloomMode, 2 }, { id::bloomAmount, 45 } });
    // One of only two presets that set compLink, both to 1. With stWidth 140 and monoMakerHz 100
    // it carries 13 settings before the engine is appended.
    add ("Wide Mix", "Bus", { { id::eqOn, 1 }, { id::lfGain, 1 }, { id::hfFreqHi, 1 }, { id::hfGain, 1.5f }, { id::compOn, 1 }, { id::compThresh, -10 }, { id::compRelease, 250 }, { id::compMakeup, 1.5f }, { id::compLink, 1 }, { id::bloomMode, 1 }, { id::bloomAmount, 25 }, { id::stWidth, 140 }, { id::monoMakerHz, 100 } });
    add ("Mastering Polish", "Bus", { { id::eqOn, 1 }, { id::lfGain, 0.5f }, { id::hfFreqHi, 1 }, { id::hfGain, 1 }, { id::compOn, 1 }, { id::compThresh, -8 }, { id::compRelease, 300 }, { id::compMakeup, 1 }, { id::compLink, 1 }, { id::compScHpf, 60 }, { id::bloomMode, 1 }, { id::bloomAmount, 15 }, { id::monoMakerHz, 80 } });
    // The only preset with stWidth below 100 (60), and the highest bloomAmount in the list (90).
    add ("Lo-Fi Colour", "FX", { { id::hpfFreq, 150 }, { id::eqOn, 1 }, { id::hfGain, -4 }, { id::mfFreq, 1500 }, { id::mfGain, 3 }, { id::compOn, 1 }, { id::compThresh, -24 }, { id::compRelease, 80 }, { id::compMakeup, 8 }, { id::bloomMode, 2 }, { id::bloomAmount, 90 }, { id::stWidth, 60 } });

    // Every preset, "Init" included, names the Iron engine explicitly as its last setting.
    for (auto& preset : presets)
        preset.values.push_back ({ id::bloomEngine, 0 });

    // Returned by value, with each preset's list now ending in the engine entry; e.g. Transformer
    // Glue holds its five settings plus that one, six in all.
    return presets;
}
