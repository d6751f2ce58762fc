// The closing notice: the product's last word (for the sample, where the
// frame grabber's drivers come from).
#pragma once

namespace inst {

// The product's notice with its placeholders filled, as a new heap text; a
// paragraph that names the board is dropped when the distribution names
// none. Null when the product has no closing notice.
char* MakeClosingNoticeText();

}  // namespace inst
