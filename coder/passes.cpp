/*
 * Hands both passes to their threaded forms with PassThreadsAuto, so the amount of work and the
 * machine's cores decide whether a second thread runs; results and the caller's startRequest pass
 * straight through.
 */
#include "coder/passes.h"

#include "coder/pass_threads.h"

CompressResult CompressPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                            Picture& destination, const PassSettings& settings)
{
    return CompressPassOn(encoding, decoding, source, destination, settings, PassThreadsAuto);
}

TrainResult TrainPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                      const PassSettings& settings, int cycles, bool& startRequest,
                      const TrainProgress& progress)
{
    return TrainPassOn(encoding, decoding, source, settings, cycles, startRequest, progress, PassThreadsAuto);
}
