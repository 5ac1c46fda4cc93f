#pragma once

#include "shell/ParameterList.h"

// Parameter IDs: the saved-state contract shared by the block driver, the editor, the presets and
// the session state. Never rename one; stored sessions and presets refer to them by these strings.
// Each constant is named after its ID and expanded from ParameterList.h, e.g. ParamIds::osPhase
// is "osPhase".
namespace ParamIds
{
#define MIROVEL_PARAMETER_ID(id, ...) inline constexpr const char* id = #id;
MIROVEL_TREE_PARAMETERS (MIROVEL_PARAMETER_ID, MIROVEL_PARAMETER_ID, MIROVEL_PARAMETER_ID, MIROVEL_PARAMETER_ID)
#undef MIROVEL_PARAMETER_ID

// The host gain-reduction meter; added beside the tree, never saved.
inline constexpr const char* compGrMeter = "compGrMeter";

#define MIROVEL_COUNT_PARAMETER(...) +1
inline constexpr int numTreeParameters = 0 MIROVEL_TREE_PARAMETERS (MIROVEL_COUNT_PARAMETER, MIROVEL_COUNT_PARAMETER,
                                                                    MIROVEL_COUNT_PARAMETER, MIROVEL_COUNT_PARAMETER);
#undef MIROVEL_COUNT_PARAMETER
} // namespace ParamIds
