// Nothing of its own: the target that owns this file precompiles the
// common headers that the other targets then reuse (cmake/StewardTargets.cmake).
