// Nothing of its own: the target that owns this file precompiles the
// common headers, with the test framework, that every test program then
// reuses (cmake/StewardTargets.cmake). GTest's own main links in.
