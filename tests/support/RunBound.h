#pragma once

// How long a test may wait for benchmark loops to end before it calls the wait a hang.
//
// Not a guess at the machine's speed: at the first call one loop, with the stop check the workers
// make at every step, is timed on the calling thread, in this build and on this machine as it is
// loaded now. The bound is many times what `loops` such loops need on the processors this process
// may run on, and never less than a minute.
int RunBoundMs(int loops);

// One such loop timed on a thread of its own that lowers its priority as a worker does, on this machine
// as loaded now: beside busy programs a worker gets less of a processor than the test's own thread.
double WorkerLoopMs();
