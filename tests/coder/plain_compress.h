// The compression pass read plainly: block after block in block order on one thread, each
// network computed by `compute`. The coder's tests compare the real pass with it, and the
// benchmark times it as the pass was before it had threads.
#pragma once

#include "coder/passes.h"
#include "engine/kavo_network.h"

using ComputeFunction = void (*)(KAVO_NETWORK&, const KAVO_DATA&, KAVO_DATA&);

CompressResult PlainCompress(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                             Picture& destination, const PassSettings& settings, ComputeFunction compute);
