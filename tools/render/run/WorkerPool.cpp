/*
 * Workers pull task numbers from a shared atomic counter while the calling thread runs JUCE's
 * message loop, which the last worker to finish stops. onMessageThread depends on that loop: a
 * worker blocks until the loop has run its job.
 */
#include "run/WorkerPool.h"

#include "RenderError.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace WorkerPool
{
void run (int numWorkers, int numTasks, const std::function<void (int worker, int task)>& work)
{
    if (numTasks <= 0)
        return;

    std::atomic<int> nextTask { 0 };
    std::atomic<int> running { numWorkers };
    std::vector<std::thread> workers;

    for (int worker = 0; worker < numWorkers; ++worker)
        workers.emplace_back ([&, worker] {
            // Each increment hands one number to exactly one worker; the counter may pass
            // numTasks, which just ends that worker's loop.
            for (auto task = nextTask++; task < numTasks; task = nextTask++)
                work (worker, task);

            // The last one out ends the message loop below (a stop posted before it runs counts too).
            if (--running == 0)
                juce::MessageManager::getInstance()->stopDispatchLoop();
        });

    // Returns only after the last worker's stop request.
    juce::MessageManager::getInstance()->runDispatchLoop();

    for (auto& worker : workers)
        worker.join();
}

void onMessageThread (const std::function<void()>& job)
{
    struct Call
    {
        const std::function<void()>& job;
        std::optional<RenderError> error;
    } call { job, std::nullopt };

    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* data) -> void* {
            auto& c = *static_cast<Call*> (data);

            try
            {
                c.job();
            }
            catch (const RenderError& error)
            {
                // Only a RenderError is carried back and thrown again on the worker.
                c.error = error;
            }

            return nullptr;
        },
        &call);

    if (call.error)
        throw *call.error;
}
} // namespace WorkerPool
