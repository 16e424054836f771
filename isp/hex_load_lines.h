// The body of LoadHexFile once the file is open: the image and the listing
// are reset and filled record by record.
#pragma once

#include "isp/hex_line_reader.h"
#include "isp/hex_loader.h"

namespace isp {

// True when every line up to the end-of-file record was a sound record.
// The first bad line ends the load: its message goes to view.showMessage and
// the result is false. The image and the listing then hold what the good
// records before it stored; nothing may be programmed from them.
// The window's rule: every data byte lies in the flash (0x0000 to 0x7FFF).
bool LoadHexLines(HexLineReader& reader, FlashImage& image, HexLoaderView& view);

// The same with the records going where `destination` says.
bool LoadHexLines(HexLineReader& reader, const HexDestination& destination, HexLoaderView& view);

}  // namespace isp
