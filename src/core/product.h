// The product this run installs. Everything product-specific that the pages
// and steps show or do (caption, texts, components, folders, the step
// sequence, the program group, notes, extraction switches, step settings)
// comes from one ProductDescription: the one the distribution carries in
// entry 0, or, for a distribution without one, the built-in sample's.
#pragma once

#include "format/product_form.h"

namespace inst {

// The built-in description, for a distribution that carries none: the sample
// SDK's product. The stub decodes it from its resources on first use, with
// its agreement; the tools and tests take SampleProduct as it stands.
const ProductDescription& BuiltInProduct();

// The sample SDK's product as written in code, without its agreement (the
// text of resources/license.txt). Not in the stub.
const ProductDescription& SampleProduct();

// The description in use; the built-in one until UseProduct names another.
const ProductDescription& Product();

// description must outlive the run (its texts point into the form's bytes);
// null returns to the built-in one.
void UseProduct(const ProductDescription* description);

// Every window's and box's title.
const char* ProductCaption();

// How the product names itself to Windows (its Uninstall key) and to its
// uninstaller: the description's texts, else what the header carries (the
// product's name as its id; name and version as its display name; the
// vendor as its publisher). ProductDisplayName is a new heap text.
const char* ProductId();
char* ProductDisplayName();
const char* ProductPublisher();

// text with its placeholders filled from the header, the web addresses and
// the destination folders as they stand now; a paragraph (text between blank
// lines) that names the board is left out when the distribution names none.
// A new heap text; ends the installation when memory runs out.
char* ExpandProductText(const char* text);

}  // namespace inst
