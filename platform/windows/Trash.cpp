#include "platform/Trash.h"

#include <windows.h>
#include <shellapi.h>

// The Recycle Bin, through the shell: the file can be put back from there.
// No question, no progress and no error box of the shell's own; a name that
// is taken in the bin is renamed there by the shell.
bool moveFileToTrash (const juce::File& file)
{
    if (! file.exists() || file.getFullPathName().isEmpty())
        return false;

    std::wstring from (file.getFullPathName().toWideCharPointer());
    from.push_back (L'\0'); // a list of paths, ended by an empty one
    SHFILEOPSTRUCTW operation {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    return SHFileOperationW (&operation) == 0 && ! operation.fAnyOperationsAborted && ! file.exists();
}
