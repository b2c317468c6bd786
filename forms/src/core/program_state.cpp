#include "core/program_state.h"

namespace forms {

namespace {
ProgramState* owned = nullptr;  // the application's, while there is one

ProgramState& processState()
{
    static ProgramState state;
    return state;
}
}  // namespace

ProgramState& programState() { return owned ? *owned : processState(); }

OwnedProgramState::OwnedProgramState() : previous_(owned) { owned = &state; }

OwnedProgramState::~OwnedProgramState() { owned = previous_; }

}  // namespace forms
