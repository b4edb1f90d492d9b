// The FreeType faces behind the loaded fonts, for the window that draws with them.
//
// A face is made and sized (at the font's pixel height) on the program thread inside
// LoadFontFile and never touched there again once the handle is returned, so the window
// thread may load and render glyphs of a published face on its own. Faces live until the
// program ends.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

// The face of a loaded font, or nullptr for the built-in font or an unknown handle.
FT_Face FontFace(int handle);
// The handle of the selected font (kBuiltinFont until UseFont succeeds).
int SelectedFontHandle();

}  // namespace platform
