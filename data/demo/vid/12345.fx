; The game's text file: texts the program shows, by section and key.
[strings]
Loading=LOADING THE DEMO...

[menu]
Start=Start
Quit=Quit
RunTime=Switch to run time with the menu's "Run time" command

; A player's units text, by the hero's sprite-type number.
[Units]
8=Walker: patrols and fights for its side
