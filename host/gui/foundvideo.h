#pragma once

#include "documentfacts.h"
#include "mediarecords.h"
#include "nametemplate.h"

#include <QList>

class ParserJob;

// A video a find gave: its record, what the document tells of it beyond
// the record, and the fields its file name may be made of.
struct FoundVideo {
    VideoRecord record;
    DocumentFacts facts;
    NameFields name;
};

// The videos of a finished find, in the records' order.
QList<FoundVideo> foundVideos(const ParserJob &job);
