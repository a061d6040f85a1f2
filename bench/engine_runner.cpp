#include "bench/workloads.h"
#include "engine/kavo_network.h"

namespace {

class EngineRunner : public Runner {
public:
    explicit EngineRunner(const Workload& workload)
        : Work(workload), Block(workload.BlockSize), Code(workload.CodeSize), Output(workload.BlockSize)
    {
        Encoder.Build(ShapeText(workload.EncoderSizes));
        Decoder.Build(ShapeText(workload.DecoderSizes));
        Middle = Encoder.LayerCount / 2;
    }

    double LearnPass() override
    {
        double check = 0;
        for (int b = 0; b < Work.BlockCount; ++b) {
            LoadBlock(b);
            Encoder.Learn(Block, Block, 1);
            for (int q = 0; q < Work.CodeSize; ++q)
                Code.Set(q, RoundedCode(Encoder.Layers[Middle].Neurons[q].Output, Work.Levels));
            Decoder.Learn(Code, Block, 1);
            check += Decoder.Layers[Decoder.LayerCount - 1].Neurons[0].Output;
        }
        return check;
    }

    double ForwardPass() override
    {
        double check = 0;
        for (int b = 0; b < Work.BlockCount; ++b) {
            LoadBlock(b);
            Encoder.Compute(Block, Output);
            for (int q = 0; q < Work.CodeSize; ++q)
                Code.Set(q, TruncatedCode(Encoder.Layers[Middle].Neurons[q].Output, Work.Levels));
            Decoder.Compute(Code, Output);
            check += Output.Get(0);
        }
        return check;
    }

private:
    void LoadBlock(int b)
    {
        const double* values = Work.Blocks.data() + static_cast<std::size_t>(b) * static_cast<std::size_t>(Work.BlockSize);
        for (int i = 0; i < Work.BlockSize; ++i)
            Block.Set(i, values[i]);
    }

    const Workload& Work;
    KAVO_NETWORK Encoder;
    KAVO_NETWORK Decoder;
    KAVO_DATA Block;
    KAVO_DATA Code;
    KAVO_DATA Output;
    int Middle = 0;
};

} // namespace

std::unique_ptr<Runner> MakeEngineRunner(const Workload& workload)
{
    return std::make_unique<EngineRunner>(workload);
}
