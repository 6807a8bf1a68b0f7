/*
 * Prints one greeting on standard output and ends with status 0.
 */
#include <stdio.h>

static int greet(const char *name)
{
    return printf("hello, %s\n", name);
}

int main(void)
{
    greet("world");
    return 0;
}
