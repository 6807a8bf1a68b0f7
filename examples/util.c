/* Helpers; note that printf is not used here. */
int twice(int x)
{
    return x * 2;
}
