/* A DLL without a version resource. */
int NuvNoVersionFixture(void)
{
    return 0;
}
