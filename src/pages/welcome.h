// The welcome page's text, and the choice form's rule for ExpressMode.
#pragma once

namespace inst {

// The product's greeting with its placeholders filled (the sample's names
// the distribution's product, version and platform); a new heap text (ends
// the installation when memory runs out).
char* MakeWelcomeText();

// Next on the choice form: "Defaults" (checkState of its radio button exactly
// 1) switches ExpressMode on; "Custom" or no choice leaves it 0.
int ExpressModeFromChoice(int defaultsCheckState);

}  // namespace inst
