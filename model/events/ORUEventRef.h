#pragma once
// TEventRef: a class of event, as the lookups by kind of event name it (the
// class's own info; GetEventClassForTypeName gives one by its type name).

class TORUClassInfo;

using TEventRef = const TORUClassInfo*;
