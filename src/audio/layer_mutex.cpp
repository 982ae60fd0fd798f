/*
 * Sets up a pthread mutex in the constructor, settling there whether it inherits priority, and
 * forwards the lock calls to it.
 */
#include "audio/layer_mutex.h"

#include <cstdlib>

namespace audio {

LayerMutex::LayerMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    // The mutex is initialised here only once the protocol is accepted; if either step fails, the
    // fallback below starts from an uninitialised mutex.
    inherits_ = pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) == 0 &&
                pthread_mutex_init(&mutex_, &attr) == 0;
    if (!inherits_) {
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
        if (pthread_mutex_init(&mutex_, &attr) != 0)
            std::abort(); // no lock at all: nothing in the layer could run safely
    }
    pthread_mutexattr_destroy(&attr);
}

LayerMutex::~LayerMutex()
{
    pthread_mutex_destroy(&mutex_);
}

void LayerMutex::lock()
{
    pthread_mutex_lock(&mutex_);
}

void LayerMutex::unlock()
{
    pthread_mutex_unlock(&mutex_);
}

bool LayerMutex::try_lock()
{
    return pthread_mutex_trylock(&mutex_) == 0;
}

} // namespace audio
