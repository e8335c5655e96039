// The app library: its services arrive one source file at a time.
