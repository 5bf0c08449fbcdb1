#pragma once
// The menu bitmaps 272..306 (res/menus/MenuArt.h), decoded once.
#include "platform/core/Bitmap.h"

namespace trek {

// The bitmap of an id, or null for an id without one. Icons use the
// transparent colour 0x030303.
const platform::Bitmap* MenuArtBitmap(int id);

}  // namespace trek
