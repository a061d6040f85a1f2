// Coding a picture into a compressed file with the coding choices: the decoder's precision,
// the linear baseline in place of the networks, the search for better codes. The picture
// rebuilt here is computed from the values as the file stores them, by the decoder the
// reader uses, so the file decodes to it bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/coding_choices.h"
#include "codec/compressed_file.h"

struct EncodedPicture {
    std::vector<std::uint8_t> File;
    Picture Rebuilt;              // what the file decodes to
    double ErrorSum = 0;          // sum of |decoded - source| over the channels written, as the pass sums it
    std::int64_t ValueCount = 0;  // width x height x 3
};

// With every choice at its default this is the compression pass and EncodeCompressed.
// Otherwise a file whose coder section names the choices: the decoding network (or, with the
// linear baseline, the components fitted to `source`, as many as `decoding` has code
// entries) at the chosen precision, the codes of the coding network (or of the components)
// improved by the search when asked. Throws std::invalid_argument (Czech) as
// EncodeCompressed does, and for a negative or non-finite lambda.
EncodedPicture EncodeWithChoices(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                 const PassSettings& settings, const CodingChoices& choices);

// The compression pass with the coding choices: `destination` gets the picture that the file
// EncodeWithChoices writes decodes to, and the result its error as the pass sums it. With
// every choice at its default this is CompressPass itself, to the bit. So it is too where no
// file could hold the picture (no picture, a block side below 1, a coding network without a
// middle layer, codes too long for a file) or `destination` is not the source's size: the
// pass then codes as designed, and saving the file says why it cannot be written. Throws
// std::invalid_argument for a negative or non-finite lambda (with a choice off its default).
// With `codedLevels`: where the choices code other levels than the coding network gives its
// blocks (the linear baseline, the search), the level of every code entry of every block in
// block order, code size entries a block, as the file holds them; otherwise it is emptied.
CompressResult CompressWithChoices(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                   Picture& destination, const PassSettings& settings, const CodingChoices& choices,
                                   std::vector<std::uint8_t>* codedLevels = nullptr);
