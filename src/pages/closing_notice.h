// The closing notice: where the frame grabber's drivers come from.
#pragma once

namespace inst {

// Where the maker publishes the drivers; the notice names it.
extern const char kMakerWebSite[];

// The notice for the distribution's board family, as a new heap text; an
// empty family drops the sentence that names it.
char* MakeClosingNoticeText(const char* boardFamily);

}  // namespace inst
