/*
 * Fills each empty folder option with its default, "." for the output folder, and passes all three
 * through folderText.
 */
#include "hostpaths.h"

#include "commandline.h"

void makePathsAbsolute(Options &options)
{
    options.logFolder = folderText(options.logFolder.isEmpty() ? defaultLogFolder() : options.logFolder);
    options.thumbnailsFolder =
        folderText(options.thumbnailsFolder.isEmpty() ? defaultThumbnailsFolder() : options.thumbnailsFolder);
    options.outFolder = folderText(options.outFolder.isEmpty() ? QStringLiteral(".") : options.outFolder);
}
