// Never run: velmoro_odr_check exists for its link (see VelmoroOdrCheck.cmake).
int main()
{
    return 0;
}
