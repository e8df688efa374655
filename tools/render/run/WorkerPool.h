#pragma once

#include <functional>

// Spreads tasks over worker threads while the calling thread, JUCE's message thread,
// keeps dispatching messages: what a plug-in must do there (VST3's preparation) a worker
// hands over with onMessageThread.
namespace WorkerPool
{
// Calls work (worker, task) once for every task from 0 to numTasks - 1 on numWorkers
// threads, each taking the next task when it is done with one; returns when all are done.
// `work` must not throw.
void run (int numWorkers, int numTasks, const std::function<void (int worker, int task)>& work);

// From a worker: runs `job` on the message thread and waits for it. A RenderError it
// throws is thrown again here.
void onMessageThread (const std::function<void()>& job);
} // namespace WorkerPool
