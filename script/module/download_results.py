def compatible_formats(videoext, audioext):
    # The container that a merged file of the two streams would take.
    mp4_family = ('mp3', 'mp4', 'm4a', 'm4p', 'm4b', 'm4r', 'm4v', 'ismv', 'isma')
    if videoext in mp4_family and audioext in mp4_family:
        return videoext
    if videoext == 'webm' and audioext == 'webm':
        return videoext
    return 'mkv'


def _succeeded(result):
    # A downloader answers (success, real_download); older engines a bare flag.
    if isinstance(result, tuple):
        return bool(result[0])
    return bool(result)


