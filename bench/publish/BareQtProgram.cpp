// The floor of swhost's start-up: a program that loads the Qt libraries swhost links, runs their
// start-up as any Qt program does, and ends.
int main()
{
    return 0;
}
