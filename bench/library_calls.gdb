# Counts the library-level calls of a run: each colour write (Cwrite,
# Cwriteln), Blank, ClrScr, the line input and the pause, the pause's own
# Cwrite not counted again. The shell adds the run and prints $calls:
#   gdb -batch -x library_calls.gdb -ex 'run < keys > /dev/null' \
#       -ex 'printf "%d\n", $calls' ./korvconv
set pagination off
set confirm off
set breakpoint pending on
set $calls = 0
break velmorra::Cwrite
commands
  silent
  if !$_caller_is("velmorra::WaitC")
    set $calls = $calls + 1
  end
  continue
end
break velmorra::Cwriteln
commands
  silent
  set $calls = $calls + 1
  continue
end
break velmorra::Blank
commands
  silent
  set $calls = $calls + 1
  continue
end
break velmorra::WaitC
commands
  silent
  set $calls = $calls + 1
  continue
end
break rtl::crt::ClrScr
commands
  silent
  set $calls = $calls + 1
  continue
end
break rtl::crt::ReadLine
commands
  silent
  set $calls = $calls + 1
  continue
end
