// A callback library of the right name that lacks the progress function.
extern "C" __attribute__((visibility("default"))) int SomethingElse(int value)
{
    return value;
}
