// Identifiers and version numbers shared by the resource scripts and the code
// that loads them. Plain macros only: windres reads this file too.
#pragma once

// The program icon is looked up by name: LoadIcon(instance, INST_ICON_NAME).
#define INST_ICON_NAME "icon"

// The installer program's own version (not the distribution's, which the
// header carries).
#define INST_VERSION_MAJOR 1
#define INST_VERSION_MINOR 0
#define INST_VERSION_PATCH 0
#define INST_VERSION_BUILD 0
#define INST_VERSION_TEXT "1.0.0.0"

// The built-in product's description with its agreement, packed
// (format/packed_block.h), as raw data:
// FindResource(instance, INST_BUILTIN_PRODUCT_NAME, RT_RCDATA).
#define INST_BUILTIN_PRODUCT_NAME "product"
