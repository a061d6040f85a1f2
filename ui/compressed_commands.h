// The compressed file in the window: Soubor → Uložit komprimovaný…, the file's size in the
// status bar beside the estimate, and where a picture decoded from a ".kvb" came from.
#pragma once

#include <cstdint>
#include <string>

class TFormBase;
class TMainWindow;

// The status bar's text after a save: "Komprimovaný soubor 74213 B, 2.265 bpp (odhad
// 96000 B, 2.930 bpp)" for a width x height picture; numbers with "." as the measures beside it.
std::string CompressedSizeText(std::int64_t fileBytes, double estimateBytes, int width, int height);

// True when the window has what a compressed file needs: a source picture and coding
// networks with a code layer.
bool CanCodePicture(const TFormBase& form);

void InstallCompressedFile(TMainWindow& frame);
