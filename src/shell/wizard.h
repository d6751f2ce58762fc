// The wizard: one loop over the product's steps (ProductStep rows, in the
// order the product gives them). Each row names its kind of step, an
// optional skip rule with the row to go to instead, and the rows Back and
// Next lead to; a WizardState is a row's index. The loop never returns;
// every way through it ends the process.
//
// The kinds' actions are bound separately (one function per
// ProductStepKind), so a sequence can be walked in native tests with
// scripted pages while the stub binds the real ones.
#pragma once

#include "format/product_form.h"

namespace inst {

// A step's action gets its row and returns a PageResult (core/page_result.h).
using StepFunction = int (*)(const ProductStep& step);
// One function per ProductStepKind, at the kind's index; a null entry is a
// kind this build lacks (a row that names it is an install error).
struct StepBindings {
  StepFunction at[kProductStepKindCount];
};

// Whether the row's skip rule holds for the install state as it is now.
bool SkipRuleHolds(const ProductStep& step);

// Runs the product's steps from the first with the given bindings; never
// returns.
[[noreturn]] void RunWizard(const ProductDescription& product, const StepBindings& bindings);

// A run that installed files is registered (its Uninstall key) before it
// ends, whichever end step ends it.
void RegisterCompletedRun();

// The end states: "Install complete." / "Unpacking complete.", or a quiet end
// in ExpressMode. Never return; typed as steps so that they can be bound.
int InstallDoneStep(const ProductStep& step);
int UnpackingDoneStep(const ProductStep& step);

}  // namespace inst
