# --- A download's progress in detail -----------------------------------------
#
# Beside the percentage that goes to the callback library, a download hands
# the library the figures behind it: bytes done and in all, speed and time
# left as the engine measures them (from the bytes fetched in this job, not
# those a resumed file already held), and which stream of a pair is running.

def _whole_or(value, unknown):
    return int(value) if isinstance(value, (int, float)) and value >= 0 else unknown


def _report_detail(report, info, stream):
    done = info.get('downloaded_bytes')
    total = info.get('total_bytes') or info.get('total_bytes_estimate')
    speed = info.get('speed')
    report(_whole_or(done, 0), _whole_or(total, -1), float(speed) if isinstance(speed, (int, float)) else 0.0,
           _whole_or(info.get('eta'), -1), stream)
