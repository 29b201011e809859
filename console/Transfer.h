#pragma once
// Leaving the normal path of the program. A transfer unwinds the C++ stack to
// the program's top-level loop (or, for Return, to the innermost running trap
// handler), dropping every pending point on the way. Deliberately not derived
// from std::exception: nothing but the loops that expect them may catch them.
#include <functional>

namespace qp {

struct Transfer {
  enum Kind {
    MainMenu,  // show the main menu afresh
    Reenter,   // restart the screen the activity code names
    End,       // end the program
    Return,    // a trap handler's return: back to the interrupted step
    Goto,      // run `then` from the top level (a return with no pending point)
  };
  Kind kind;
  std::function<void()> then{};
};

// Thrown by the headless backend when its key script is used up and the
// program asks for another key: the test then inspects the state.
struct ScriptEnd {};

}  // namespace qp
