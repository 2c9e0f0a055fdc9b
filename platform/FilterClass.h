// Filter classes, for the files whose filter LoadIFilter cannot make: the
// class the registry names for a file's extension, made by the caller on a
// thread whose apartment the class allows. On Linux filters are made by
// path only, and no file has a class.
#pragma once

#include "platform/Platform.h"

// Which apartments may call a class's objects, by its ThreadingModel.
enum class FilterThreading {
    // "Both", "Free", "Neutral": the caller's own thread.
    any,
    // "Apartment": a single-threaded apartment, the one that made the object.
    apartment,
    // No model, or "Single": the process's main single-threaded apartment;
    // one object at a time, so that no two threads run the class's code.
    single,
};

struct FilterClass {
    CLSID clsid;
    FilterThreading threading;
};

// The filter class the registry names for path's extension: the
// extension's persistent handler (or that of the class its ProgID names),
// whose IFilter add-in is the filter class; false when it names none.
bool findFilterClass(LPCWSTR path, FilterClass& found);

// Makes an object of the class and loads the file at path into it: with
// IPersistFile when the object has it, else with IPersistStream over a
// read-only stream on the file that others may read and delete. The filter
// has one reference for the caller. A bare call into the filter's code:
// run it under the fault guard, on a thread the class allows. An object of
// a single class is made from its server's class object directly, so that
// it lives on the calling thread whichever thread is the main one.
HRESULT createFilterOfClass(const FilterClass& filterClass, LPCWSTR path, IFilter** filter);
