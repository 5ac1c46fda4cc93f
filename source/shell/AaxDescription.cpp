/*
 * Builds a plain description of the AAX effect by creating a processor instance and querying it.
 * It gathers the names, the category, the meters and the page-table file. It then tries every
 * input and output pairing from stemFormats against checkBusesLayoutSupported and makes one
 * component per accepted pair. The processor is destroyed before the package fields are filled
 * from the plug-in's build settings. Meter IDs count up from firstMeterId in parameter order, and
 * each component carries the same meter taps.
 */
#include "shell/AaxDescription.h"

#include "shell/AaxClientExtensions.h"
#include "shell/JuceCompat.h"

namespace AaxDescription
{
namespace
{
using Set = juce::AudioChannelSet;

// JUCE numbers its meter categories (input, output, gain reduction, analysis, other) 2 << 16 up.
bool isMeterCategory (juce::AudioProcessorParameter::Category category)
{
    // Only categories whose value shifted right by 16 equals 2 match, so the ordinary parameter
    // categories are skipped.
    return (static_cast<int> (category) >> 16) == 2;
}

// Immersive layouts JUCE 7 has no named constructor for.
Set withChannels (std::initializer_list<Set::ChannelType> channels)
{
    return Set::channelSetWithChannels (channels);
}

Set create5point0point2()
{
    return withChannels ({ Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround, Set::topSideLeft,
                           Set::topSideRight });
}
Set create5point0point4()
{
    return withChannels ({ Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround, Set::topFrontLeft,
                           Set::topFrontRight, Set::topRearLeft, Set::topRearRight });
}
Set create7point0point6()
{
    return withChannels ({ Set::left, Set::right, Set::centre, Set::leftSurroundSide, Set::rightSurroundSide,
                           Set::leftSurroundRear, Set::rightSurroundRear, Set::topFrontLeft, Set::topFrontRight,
                           Set::topSideLeft, Set::topSideRight, Set::topRearLeft, Set::topRearRight });
}
Set create9point0point4()
{
    return withChannels ({ Set::left, Set::right, Set::centre, Set::leftSurroundSide, Set::rightSurroundSide,
                           Set::leftSurroundRear, Set::rightSurroundRear, Set::wideLeft, Set::wideRight,
                           Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight });
}
Set create9point1point4()
{
    // 9.1.4 is the 9.0.4 set with LFE added.
    auto set = create9point0point4();
    set.addChannel (Set::LFE);
    return set;
}
Set create9point0point6()
{
    // 9.0.6 is the 9.0.4 set with the top side pair added.
    auto set = create9point0point4();
    set.addChannel (Set::topSideLeft);
    set.addChannel (Set::topSideRight);
    return set;
}

std::vector<AaxMeterDescription> describeMeters (juce::AudioProcessor& processor)
{
    std::vector<AaxMeterDescription> meters;
    // IDs are consecutive: the first meter parameter gets firstMeterId, the next firstMeterId + 1,
    // and so on.
    auto meterId = firstMeterId;

    for (auto* parameter : processor.getParameters())
    {
        if (! isMeterCategory (parameter->getCategory()))
            continue;

        // Names are cut to 31 characters.
        meters.push_back ({ meterId++, parameter->getName (31), parameter->getCategory() });
    }

    return meters;
}

juce::AudioProcessor::BusesLayout layoutFor (juce::AudioProcessor& processor, const Set& input, const Set& output)
{
    // Starts from the processor's current layout, so only the main input and output buses change
    // and any others keep their sets.
    auto layout = processor.getBusesLayout();

    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = input;

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = output;

    return layout;
}

AaxComponentDescription describeComponent (juce::AudioProcessor& processor, const AaxStemFormat& input,
                                           const AaxStemFormat& output, const std::vector<AaxMeterDescription>& meters)
{
    // The IDs, codes and flags in this initial value are all set from the processor and the build
    // settings below.
    AaxComponentDescription component { input, output, 0, 0, 0, 0, true, true, false, false, false, false, {} };
    // The same bus pairing yields separate native and AudioSuite IDs, selected by the last
    // argument.
    component.nativePluginId = JuceCompat::getPluginIDForMainBusConfig (processor, input.channels, output.channels,
                                                                        false);
    component.audioSuitePluginId = JuceCompat::getPluginIDForMainBusConfig (processor, input.channels, output.channels,
                                                                            true);
    component.manufacturerCode = JucePlugin_ManufacturerCode;
    component.productCode = JucePlugin_PluginCode;
    // The build settings disable features, so a value of 0 means allowed.
    component.bypassAllowed = JucePlugin_AAXDisableBypass == 0;
    component.multiMonoAllowed = JucePlugin_AAXDisableMultiMono == 0;
    // The host's generic editor is used only when the processor has no editor of its own.
    component.usesGenericEditor = ! processor.hasEditor();
    component.hasMidi = processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect();

    for (const auto& meter : meters)
        component.meterTaps.push_back (meter.meterId);

    return component;
}
} // namespace

const std::vector<AaxStemFormat>& stemFormats()
{
    // Built once on first use. Its order sets the order of the components, which come out grouped
    // by input format.
    static const std::vector<AaxStemFormat> formats {
        { "Mono", Set::mono() },
        { "Stereo", Set::stereo() },
        { "LCR", Set::createLCR() },
        { "LCRS", Set::createLCRS() },
        { "Quad", Set::quadraphonic() },
        { "5.0", Set::create5point0() },
        { "5.1", Set::create5point1() },
        { "6.0", Set::create6point0() },
        { "6.1", Set::create6point1() },
        { "7.0 SDDS", Set::create7point0SDDS() },
        { "7.1 SDDS", Set::create7point1SDDS() },
        { "7.0 DTS", Set::create7point0() },
        { "7.1 DTS", Set::create7point1() },
        { "7.0.2", Set::create7point0point2() },
        { "7.1.2", Set::create7point1point2() },
        { "5.0.2", create5point0point2() },
        { "5.1.2", Set::create5point1point2() },
        { "5.0.4", create5point0point4() },
        { "5.1.4", Set::create5point1point4() },
        { "7.0.4", Set::create7point0point4() },
        { "7.1.4", Set::create7point1point4() },
        { "7.0.6", create7point0point6() },
        { "7.1.6", Set::create7point1point6() },
        { "9.0.4", create9point0point4() },
        { "9.1.4", create9point1point4() },
        { "9.0.6", create9point0point6() },
        { "9.1.6", Set::create9point1point6() },
        { "Ambisonics 1", Set::ambisonic (1) },
        { "Ambisonics 2", Set::ambisonic (2) },
        { "Ambisonics 3", Set::ambisonic (3) },
        { "Ambisonics 4", Set::ambisonic (4) },
        { "Ambisonics 5", Set::ambisonic (5) },
        { "Ambisonics 6", Set::ambisonic (6) },
        { "Ambisonics 7", Set::ambisonic (7) },
    };
    return formats;
}

AaxEffectDescription describe (const std::function<std::unique_ptr<juce::AudioProcessor>()>& createProcessor)
{
    AaxEffectDescription effect;
    auto processor = createProcessor();

    // If the factory yields nothing, the description comes back empty: no names, meters or
    // components.
    if (processor == nullptr)
        return effect;

    effect.names.add (processor->getName());
    // Alternates that repeat the main name or one another are dropped.
    for (const auto& alternate : processor->getAlternateDisplayNames())
        effect.names.addIfNotAlreadyThere (alternate);

    effect.category = JucePlugin_AAXCategory;
    effect.meters = describeMeters (*processor);

    // Only a processor deriving from AaxClientExtensions supplies a page table; otherwise the
    // field stays as default-constructed.
    if (auto* extensions = dynamic_cast<AaxClientExtensions*> (processor.get()))
        effect.pageTableFile = extensions->getPageFileName();

    // With 34 formats, this makes 34 × 34 = 1156 layout checks on the one processor instance.
    for (const auto& input : stemFormats())
        for (const auto& output : stemFormats())
            if (processor->checkBusesLayoutSupported (layoutFor (*processor, input.channels, output.channels)))
                effect.components.push_back (describeComponent (*processor, input, output, effect.meters));

    // Everything below comes from build-setting macros, so the processor is no longer needed.
    processor.reset();

    // The identifier setting is a bare token, so it is stringified here.
    effect.effectIdentifier = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    effect.manufacturerName = JucePlugin_Manufacturer;
    effect.packageName = JucePlugin_Name;
    effect.packageDescription = JucePlugin_Desc;
    effect.packageVersion = JucePlugin_VersionCode;
    effect.libraryFileName = juce::String (JucePlugin_Name) + ".aaxplugin";
    effect.entryPoints = { "ACFStartup",         "ACFShutdown",     "ACFRegisterPlugin", "ACFRegisterComponent",
                           "ACFGetClassFactory", "ACFCanUnloadNow", "ACFGetSDKVersion" };
    return effect;
}
} // namespace AaxDescription
