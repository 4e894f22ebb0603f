# --- Saving at shutdown ------------------------------------------------------

def _save_caches():
    """Called once before the interpreter shuts down: writes what the cache
    file lacked and this process learnt, in one write. Never raises."""
    try:
        updates = {}                    # (archive, path): {section: payload}
        for archive, path, section, payload in _regex_sections_to_save():
            updates.setdefault((archive, path), {})[section] = payload
        copied = _installed_sections_to_copy()
        if copied is not None:
            # What this process learnt comes before the installed file's.
            for section, payload in copied[2].items():
                updates.setdefault(copied[:2], {}).setdefault(section, payload)
        answers = _answers_to_save()
        if answers is not None:
            updates.setdefault(answers[:2], {})[_ANSWER_SECTION] = marshal.dumps(answers[2])
        for (archive, path), payloads in updates.items():
            sections = _read_cache(path, archive)
            sections.update(payloads)
            _write_cache(path, archive, sections)
        return "true"
    except BaseException:
        return traceback.format_exc()
