#pragma once
// A model's compiled stage, written from the block types it lists beside its members:
//
//     using StageBlocks = ZvStageBlocks<ZvLowPass2, ZvWave, ZvDController>;
//
// in the order the bench registers them (the generator's waveform is a ZvWave). The model's
// constructor ends with UseCompiledStage(*this), in the unit that defines its equations, so
// that the equations, the blocks' Calc and the step loop compile into one function.

#include "core/ZvLibraryClass.h"
#include "core/ZvSolver.h"
#include "core/ZvStepLoop.h"

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

template <class... Blocks> struct ZvStageBlocks {};

template <class Model, class List> class ZvModelStage;

template <class Model, class... Blocks>
class ZvModelStage<Model, ZvStageBlocks<Blocks...>> final : public ZvCompiledStage {
    // A final class has no override a call through the base could reach instead.
    static_assert((std::is_final_v<Blocks> && ...), "a listed block type must be final");

public:
    explicit ZvModelStage(Model& model) : Owner(&model) {}

    bool Bind(const std::vector<ZvLibraryClass*>& objects) override {
        if (objects.size() != sizeof...(Blocks)) return false;
        return BindEach(objects, std::index_sequence_for<Blocks...>{});
    }

    void RunUntil(RK& rk, double tEnd) override {
        const zv_step::StepFrame f = zv_step::FrameOf(rk);
        const Stage stage{Owner, Objects};
        zv_step::WithStateCount(f.N, [&](auto count) { Run<count.value>(f, stage, tEnd); });
    }

private:
    struct Stage {
        Model* M;
        std::tuple<Blocks*...> B;

        [[gnu::always_inline]] void operator()(double at) const {
            // Qualified: the model's own equations, not a call through its table.
            M->Model::StateEquations(at);
            std::apply([at](Blocks*... b) { (b->Calc(at), ...); }, B);
        }
    };

    // Flattened: the equations and every block's Calc compile into the step loop (the
    // equations' rare full path, declared noinline, stays a call). One function per count,
    // each with the registers to itself.
    template <int Count>
    [[gnu::flatten, gnu::noinline]] static void Run(const zv_step::StepFrame& f, const Stage& stage,
                                                    double tEnd) {
        zv_step::RunSteps<Count>(f, stage, tEnd);
    }

    template <std::size_t... I>
    bool BindEach(const std::vector<ZvLibraryClass*>& objects, std::index_sequence<I...>) {
        // The exact class, not a derived one: the call below is to this class's Calc.
        const bool match = ((objects[I] && typeid(*objects[I]) == typeid(Blocks)) && ...);
        if (match) Objects = {static_cast<Blocks*>(objects[I])...};
        return match;
    }

    Model* Owner;
    std::tuple<Blocks*...> Objects{};
};

template <class Model> void UseCompiledStage(Model& model) {
    if (auto* rk = dynamic_cast<RK*>(model.Solver))
        rk->Compiled = std::make_unique<ZvModelStage<Model, typename Model::StageBlocks>>(model);
}
