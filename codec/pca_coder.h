// The linear baseline: the principal components of a picture's blocks (closed form, from the
// blocks' covariance), each component's coefficient quantized uniformly to the code's levels.
// Whatever a learnt coder achieves, this one shows what a linear map of the same code size,
// bits and entropy coder gives.
#pragma once

#include <vector>

#include "coder/blocks.h"
#include "coder/pca_basis.h"
#include "coder/picture.h"

class PcaCoder {
public:
    // Fits `codeSize` components to the blocks of `source` (block pixels outside the picture
    // repeat its last column and row) and a range of `levels` levels to each component's
    // coefficients: the one of a few clippings of the coefficients' spread that quantizes
    // them with the least squared error. Components past the block's size are zero and code
    // nothing. The fit is for the encoder only: what decodes is the decoder it gives.
    PcaCoder(const Picture& source, int blockX, int blockY, int codeSize, int levels);

    int CodeSize() const { return Basis.Code; }
    int BlockValues() const { return Basis.Values; }

    // The linear decoder in file order (layers {CodeSize, BlockValues}): for each block value
    // its bias, then its weight from each code entry, such that the code values of `quantizer`
    // (level n has value quantizer.ValueOfIndex(n)) rebuild the block. Half a channel step is
    // added to every bias, so that the truncation to channel values rounds.
    std::vector<double> DecoderValues(const CodeQuantizer& quantizer) const;

    // The nearest level (0 .. levels - 1) of each component's coefficient for `block`.
    void Levels(const KAVO_DATA& block, std::vector<int>& levels) const;

private:
    int LevelCount = 2;
    PcaBasis Basis;
};
